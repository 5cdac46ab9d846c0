// Writing or changing one message template: its title, category and body, with buttons that
// put the member fields into the body.
import { useState } from "react";
import { failureText, invokeCommand } from "../lib/commands";
import { isArabic, t } from "../lib/i18n";
import { FormDialog } from "../shared/components";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input, Textarea } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { categoryEmoji, categoryLabel, templateCategories } from "./categories";
import { templatePlaceholders } from "./placeholders";
import type { Template } from "./types";

/** What the editor opens on: a stored template, or a new one without an id. */
export type TemplateDraft = Pick<Template, "category" | "title" | "body"> & { id?: string };

export const newTemplateDraft = (): TemplateDraft => ({ category: "custom", title: "", body: "" });

/** The record `save_template` receives: a new template goes with an empty id, and never as built-in. */
export function templateToSave(draft: TemplateDraft): Template {
  return {
    id: draft.id ?? "",
    category: draft.category || "custom",
    title: draft.title,
    body: draft.body,
    isSystem: false,
    createdAt: 0,
  };
}

// The dictionary already gives "العنوان" to the club's address in the settings; a template's
// field is its title, so the English word is chosen here rather than looked up.
const titleFieldLabel = (): string => (isArabic() ? "العنوان" : "Title");

function EditorForm({ draft, onClose, onSaved }: { draft: TemplateDraft; onClose: () => void; onSaved: () => void }) {
  const [title, setTitle] = useState(draft.title);
  const [category, setCategory] = useState(draft.category || "custom");
  const [body, setBody] = useState(draft.body);
  const [saving, setSaving] = useState(false);

  async function save() {
    setSaving(true);
    try {
      await invokeCommand("save_template", { template: templateToSave({ id: draft.id, category, title, body }) });
    } catch (failure) {
      toast({ title: t("تعذر الحفظ"), description: failureText(failure), variant: "destructive" });
      setSaving(false);
      return;
    }
    toast({ title: t("تم حفظ القالب") });
    onClose();
    onSaved();
  }

  return (
    <>
      <DialogHeader>
        <DialogTitle>{draft.id ? t("تعديل قالب") : t("قالب جديد")}</DialogTitle>
      </DialogHeader>
      <div className="grid gap-3 sm:grid-cols-2">
        <Field label={titleFieldLabel()} htmlFor="template-title">
          <Input id="template-title" value={title} onChange={(event) => setTitle(event.target.value)} />
        </Field>
        <Field label={t("التصنيف")}>
          <Select value={category} onValueChange={setCategory} dir={isArabic() ? "rtl" : "ltr"}>
            <SelectTrigger aria-label={t("التصنيف")} data-testid="template-category">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {templateCategories.map((entry) => (
                <SelectItem key={entry.key} value={entry.key}>
                  {categoryEmoji(entry.key)} {categoryLabel(entry.key)}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </Field>
      </div>
      <Textarea
        rows={10}
        value={body}
        onChange={(event) => setBody(event.target.value)}
        aria-label={t("نص الرسالة")}
        data-testid="template-body"
      />
      <div className="flex flex-wrap gap-1.5" data-testid="template-placeholders">
        {templatePlaceholders.map((field) => (
          <Button key={field.key} type="button" size="sm" variant="outline" className="h-7 px-2 text-xs"
            onClick={() => setBody((text) => `${text}{${field.key}}`)}>
            {t(field.label)}
          </Button>
        ))}
      </div>
      <p className="text-xs text-muted-foreground">{t("نصيحة: استخدم *نجمة* حوالين الكلام عشان يظهر بخط عريض في واتساب.")}</p>
      <DialogFooter>
        <Button onClick={() => void save()} disabled={saving || title === "" || body === ""}>{t("حفظ")}</Button>
      </DialogFooter>
    </>
  );
}

/** Open while `draft` is set; `onSaved` runs after a save that worked and the dialog closed. */
export function TemplateEditorDialog({ draft, onClose, onSaved }: {
  draft: TemplateDraft | null; onClose: () => void; onSaved: () => void;
}) {
  return (
    <FormDialog open={draft !== null} onClose={onClose} testId="template-editor" className="max-w-2xl">
      {draft ? <EditorForm draft={draft} onClose={onClose} onSaved={onSaved} /> : null}
    </FormDialog>
  );
}
