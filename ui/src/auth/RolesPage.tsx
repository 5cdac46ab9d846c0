// Roles and the permission keys each holds, page by page and action by action,
// with the dashboard widgets each role may see.
import { Crown, Plus, Save, Shield, ShieldCheck, Trash2 } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { cn } from "../lib/cn";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { actionLabels, dashboardWidgets, pageGroups, pageRegistry, type PageEntry } from "../frame/pageRegistry";
import { ConfirmDialog, PageHeader, Panel } from "../shared/components";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Switch } from "../shared/ui/controls";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Input, Label } from "../shared/ui/input";
import { Checkbox, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { useAuth } from "./AuthProvider";
import {
  chooseSelection, holdsAllOfPage, roleChanged, roleLabel, SUPER_ADMIN_ROLE, tickWidgets, toggleKey, togglePageAll,
  type RoleRow,
} from "./rolesLogic";

export function RolesPage() {
  const { hasPermission, isSuperAdmin, permissions, checkSession } = useAuth();
  const [roles, setRoles] = useState<RoleRow[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [edited, setEdited] = useState<Set<string>>(new Set());
  const [saved, setSaved] = useState<Set<string>>(new Set());
  const [saving, setSaving] = useState(false);
  const [creating, setCreating] = useState(false);
  const [newName, setNewName] = useState("");
  const [copyFrom, setCopyFrom] = useState("none");
  const [confirmDelete, setConfirmDelete] = useState(false);
  const selectedRef = useRef<string | null>(null);

  const ownKeys = useMemo(() => new Set(permissions), [permissions]);
  const canGrant = useCallback((key: string) => isSuperAdmin || ownKeys.has(key), [isSuperAdmin, ownKeys]);

  const selectRole = useCallback((role: RoleRow) => {
    selectedRef.current = role.id;
    setSelectedId(role.id);
    setName(role.name);
    setDescription(role.description ?? "");
    setEdited(new Set());
    setSaved(new Set());
    invokeCommand<string[]>("get_role_permissions", { roleId: role.id })
      .then((held) => {
        // A slower answer for a role clicked away from must not land on another.
        if (selectedRef.current !== role.id) return;
        const keys = new Set(held);
        setEdited(keys);
        setSaved(new Set(keys));
      })
      .catch(() => {});
  }, []);

  const loadRoles = useCallback(
    async (wanted?: string | null, clearFirst = false) => {
      if (clearFirst) selectedRef.current = null;
      try {
        const list = await invokeCommand<RoleRow[]>("get_roles");
        setRoles(list);
        const id = chooseSelection(list, wanted, selectedRef.current);
        const role = list.find((entry) => entry.id === id);
        if (!role) {
          selectedRef.current = null;
          setSelectedId(null);
        } else if (role.id !== selectedRef.current || wanted) {
          if (wanted && role.id === selectedRef.current) {
            // Keep the edited keys just saved; only refresh the fields.
            setName(role.name);
            setDescription(role.description ?? "");
          } else selectRole(role);
        }
      } catch (failure) {
        toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
      }
    },
    [selectRole],
  );

  useEffect(() => {
    void loadRoles();
  }, [loadRoles]);

  const selected = roles.find((role) => role.id === selectedId) ?? null;
  const isSuperRole = selected?.name === SUPER_ADMIN_ROLE;
  const readOnly = !selected || isSuperRole || !hasPermission("roles", "edit");
  // The super admin role holds everything whatever its stored keys say.
  const shownKeys = useMemo(() => {
    if (!isSuperRole) return edited;
    const all = new Set<string>();
    for (const page of pageRegistry) for (const action of page.actions) all.add(`${page.key}:${action}`);
    for (const widget of dashboardWidgets) all.add(`widget:${widget.key}`);
    return all;
  }, [isSuperRole, edited]);
  const changed = selected ? roleChanged(selected, name, description, edited, saved) : false;
  const visiblePages = pageRegistry.filter((page) => !page.hidden && shownKeys.has(`${page.key}:view`));

  const tick = (key: string, on: boolean) => setEdited((keys) => toggleKey(keys, key, on));

  async function save() {
    if (!selected) return;
    setSaving(true);
    try {
      if (name !== selected.name || description !== (selected.description ?? "")) {
        await invokeCommand("update_role", { roleId: selected.id, name, description: description === "" ? null : description });
      }
      await invokeCommand("update_role_permissions", { roleId: selected.id, keys: [...edited] });
      toast({ title: t("تم حفظ صلاحيات الدور ✅"), description: t("تطبق على المستخدمين فورًا") });
      await loadRoles(selected.id);
      setSaved(new Set(edited));
      void checkSession();
    } catch (failure) {
      toast({ title: t("تعذر الحفظ"), description: failureText(failure), variant: "destructive" });
      // A name saved before a refused key list stays saved; the list shows it,
      // while the fields keep what was typed.
      invokeCommand<RoleRow[]>("get_roles").then(setRoles).catch(() => {});
    } finally {
      setSaving(false);
    }
  }

  async function create() {
    try {
      const id = await invokeCommand<string>("add_role", {
        name: newName, description: null, copyFrom: copyFrom === "none" ? null : copyFrom,
      });
      toast({ title: t("تم إنشاء الدور") });
      setCreating(false);
      setNewName("");
      await loadRoles(typeof id === "string" ? id : null);
    } catch (failure) {
      toast({ title: t("تعذر الإنشاء"), description: failureText(failure), variant: "destructive" });
    }
  }

  async function remove() {
    if (!selected) return;
    setConfirmDelete(false);
    try {
      await invokeCommand("delete_role", { roleId: selected.id });
      toast({ title: t("تم حذف الدور") });
      setSelectedId(null);
      await loadRoles(null, true);
    } catch (failure) {
      toast({ title: t("تعذر الحذف"), description: failureText(failure), variant: "destructive" });
    }
  }

  const pageRow = (page: PageEntry) => {
    const viewKey = `${page.key}:view`;
    const held = shownKeys.has(viewKey);
    const otherActions = page.actions.filter((action) => action !== "view");
    const Icon = page.icon;
    const allHeld = holdsAllOfPage(shownKeys, page);
    return (
      <div key={page.key} data-testid={`perm-row-${page.key}`} className={cn("flex flex-wrap items-center gap-x-4 gap-y-2 px-4 py-3", !held && "opacity-60")}>
        <div className="flex min-w-[16rem] flex-1 items-center gap-3">
          <Switch
            checked={held}
            disabled={readOnly || !canGrant(viewKey)}
            onCheckedChange={(on) => tick(viewKey, on)}
            aria-label={`${page.label} — ${actionLabels.view}`}
          />
          <Icon className="h-4 w-4 shrink-0 text-primary" />
          <div className="min-w-0">
            <div className="text-sm font-medium">{page.label}</div>
            <div className="truncate text-[11px] text-muted-foreground">{page.description}</div>
          </div>
        </div>
        <div className="flex flex-wrap items-center gap-3">
          {otherActions.map((action) => {
            const key = `${page.key}:${action}`;
            const id = `perm-${page.key}-${action}`;
            return (
              <label key={action} htmlFor={id} className="flex items-center gap-1.5 text-xs">
                <Checkbox
                  id={id}
                  checked={shownKeys.has(key)}
                  disabled={readOnly || !canGrant(key)}
                  onCheckedChange={(on) => tick(key, on === true)}
                />
                {actionLabels[action] ?? action}
              </label>
            );
          })}
          {page.actions.length > 1 && !readOnly ? (
            <Button size="sm" variant="ghost" onClick={() => setEdited((keys) => togglePageAll(keys, page, canGrant))}>
              {allHeld ? t("إلغاء الكل") : t("الكل")}
            </Button>
          ) : null}
        </div>
      </div>
    );
  };

  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={ShieldCheck}
        title={t("الأدوار والصلاحيات")}
        description={t("حدد لكل دور الصفحات اللي تظهر، والعمليات المسموحة، وإحصائيات لوحة التحكم")}
        actions={
          hasPermission("roles", "create") ? (
            <Button onClick={() => setCreating(true)}>
              <Plus />
              {t("دور جديد")}
            </Button>
          ) : null
        }
      />
      <div className="grid gap-4 lg:grid-cols-[280px_1fr]">
        <div className="surface h-fit p-2" data-testid="role-list">
          {roles.map((role) => {
            const chosen = role.id === selectedId;
            const RoleIcon = role.name === SUPER_ADMIN_ROLE ? Crown : Shield;
            return (
              <button
                key={role.id}
                type="button"
                aria-pressed={chosen}
                onClick={() => selectRole(role)}
                className={cn(
                  "flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-start transition-colors",
                  chosen ? "bg-primary/10 ring-1 ring-inset ring-primary/30" : "hover:bg-muted/50",
                )}
              >
                <RoleIcon className={cn("h-4 w-4 shrink-0", role.name === SUPER_ADMIN_ROLE ? "text-amber-400" : "text-primary")} />
                <div className="min-w-0">
                  <div className="truncate text-sm font-medium">{roleLabel(role.name)}</div>
                  <div className="num text-[11px] text-muted-foreground">
                    {role.userCount} {t("مستخدم •")} {role.permissionCount} {t("صلاحية")}
                  </div>
                </div>
              </button>
            );
          })}
        </div>

        {selected ? (
          <div className="flex min-w-0 flex-col gap-4">
            <section className="surface p-4">
              <div className="grid gap-3 md:grid-cols-[1fr_1.5fr_auto] md:items-end">
                <div className="grid gap-1.5">
                  <Label htmlFor="role-name">{t("اسم الدور")}</Label>
                  <Input id="role-name" value={name} disabled={readOnly || selected.isSystem} onChange={(e) => setName(e.target.value)} />
                </div>
                <div className="grid gap-1.5">
                  <Label htmlFor="role-description">{t("الوصف")}</Label>
                  <Input id="role-description" value={description} disabled={readOnly} onChange={(e) => setDescription(e.target.value)} />
                </div>
                <div className="flex gap-2">
                  {!selected.isSystem && hasPermission("roles", "delete") ? (
                    <Button variant="outline" size="icon" aria-label={t("حذف")} onClick={() => setConfirmDelete(true)}>
                      <Trash2 className="text-destructive" />
                    </Button>
                  ) : null}
                  <Button disabled={!changed || saving || readOnly} onClick={() => void save()}>
                    <Save />
                    {t("حفظ")}
                  </Button>
                </div>
              </div>
              {isSuperRole ? (
                <p className="mt-3 rounded-xl bg-amber-500/10 px-3 py-2 text-sm text-amber-400">
                  {t("🔒 دور المدير العام يملك كل الصلاحيات دائمًا ولا يمكن تعديله.")}
                </p>
              ) : null}
            </section>

            <section className="surface p-4" data-testid="visible-summary">
              <div className="text-sm font-medium">{t("هيظهر لهذا الدور ({length} صفحة):", { length: visiblePages.length })}</div>
              <div className="mt-2 flex flex-wrap gap-1.5">
                {visiblePages.length === 0 ? (
                  <span className="text-sm text-muted-foreground">{t("لا شيء")}</span>
                ) : (
                  visiblePages.map((page) => {
                    const Icon = page.icon;
                    return (
                      <span key={page.key} className="chip-primary">
                        <Icon className="h-3 w-3" />
                        {page.label}
                      </span>
                    );
                  })
                )}
              </div>
            </section>

            {pageGroups.map((group) => {
              const pages = pageRegistry.filter((page) => page.group === group.key);
              if (pages.length === 0) return null;
              return (
                <Panel key={group.key} title={group.label} bodyClassName="divide-y">
                  {pages.map(pageRow)}
                </Panel>
              );
            })}

            <Panel
              title={t("إحصائيات لوحة التحكم اللي تظهر للدور")}
              actions={
                readOnly ? null : (
                  <>
                    <Button size="sm" variant="ghost" onClick={() => setEdited((keys) => tickWidgets(keys, dashboardWidgets, canGrant, false))}>
                      {t("الكل")}
                    </Button>
                    <Button size="sm" variant="ghost" onClick={() => setEdited((keys) => tickWidgets(keys, dashboardWidgets, canGrant, true))}>
                      {t("غير المالية فقط")}
                    </Button>
                  </>
                )
              }
            >
              <div className="grid gap-2 sm:grid-cols-2 xl:grid-cols-3">
                {dashboardWidgets.map((widget) => {
                  const key = `widget:${widget.key}`;
                  const id = `perm-widget-${widget.key}`;
                  return (
                    <label key={widget.key} htmlFor={id} className="flex items-center gap-2 rounded-xl border px-3 py-2 text-sm">
                      <Checkbox
                        id={id}
                        checked={shownKeys.has(key)}
                        disabled={readOnly || !canGrant(key)}
                        onCheckedChange={(on) => tick(key, on === true)}
                      />
                      <span className="min-w-0 flex-1">{widget.label}</span>
                      {widget.financial ? <span className="chip-warning text-[10px]">{t("مالي")}</span> : null}
                    </label>
                  );
                })}
              </div>
            </Panel>
          </div>
        ) : null}
      </div>

      <Dialog open={creating} onOpenChange={setCreating}>
        <DialogContent className="max-w-md">
          <DialogHeader>
            <DialogTitle>{t("دور جديد")}</DialogTitle>
          </DialogHeader>
          <form
            className="grid gap-4"
            onSubmit={(event) => {
              event.preventDefault();
              if (newName.trim() !== "") void create();
            }}
          >
            <div className="grid gap-1.5">
              <Label htmlFor="new-role-name">{t("اسم الدور")}</Label>
              <Input
                id="new-role-name"
                autoFocus
                value={newName}
                placeholder={t("مثال: محاسب، كاشير، مشرف")}
                onChange={(e) => setNewName(e.target.value)}
              />
            </div>
            <div className="grid gap-1.5">
              <Label>{t("نسخ الصلاحيات من")}</Label>
              <Select value={copyFrom} onValueChange={setCopyFrom}>
                <SelectTrigger aria-label={t("نسخ الصلاحيات من")}>
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  <SelectItem value="none">{t("ابدأ فارغ")}</SelectItem>
                  {roles
                    .filter((role) => role.name !== SUPER_ADMIN_ROLE)
                    .map((role) => (
                      <SelectItem key={role.id} value={role.id}>
                        {roleLabel(role.name)}
                      </SelectItem>
                    ))}
                </SelectContent>
              </Select>
            </div>
            <DialogFooter>
              <Button type="submit" disabled={newName.trim() === ""}>
                {t("إنشاء")}
              </Button>
            </DialogFooter>
          </form>
        </DialogContent>
      </Dialog>

      <ConfirmDialog
        open={confirmDelete}
        onOpenChange={setConfirmDelete}
        destructive
        title={t('حذف دور "{name}"؟', { name: selected?.name ?? "" })}
        description={t("المستخدمين اللي عندهم الدور ده هيفقدوا صلاحياته.")}
        confirmText={t("حذف")}
        onConfirm={() => void remove()}
      />
    </div>
  );
}
