// Staff accounts: their roles, member visibility, last sign-in and whether
// they may sign in at all.
import { Crown, Pencil, Plus, Trash2, UserCog } from "lucide-react";
import { useCallback, useEffect, useState, type FormEvent } from "react";
import { cn } from "../lib/cn";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { Avatar, DeleteQuestion, PageHeader } from "../shared/components";
import { formatRelative } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Switch } from "../shared/ui/controls";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Input, Label } from "../shared/ui/input";
import { PasswordInput } from "../shared/ui/password-input";
import { Checkbox } from "../shared/ui/select";
import { StaffAttendanceCard } from "../features/StaffAttendanceCard";
import { useAuth } from "./AuthProvider";
import { roleLabel, type RoleRow } from "./rolesLogic";
import {
  activeTogglePayload, asScope, emptyForm, formFromRow, formPayload, formRoles, ownVisibility, rowRights,
  scopeChoices, scopeLabel, scopeMark, scopeNote, toggleRoleId, type UserForm, type UserRow,
} from "./usersLogic";

export function UsersPage() {
  const { user: me, isSuperAdmin, hasPermission } = useAuth();
  const [users, setUsers] = useState<UserRow[]>([]);
  const [roles, setRoles] = useState<RoleRow[]>([]);
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<UserRow | null>(null);
  const [form, setForm] = useState<UserForm>(() => emptyForm("all"));
  const [showPassword, setShowPassword] = useState(false);
  const [deleting, setDeleting] = useState<UserRow | null>(null);

  const own = ownVisibility(isSuperAdmin, me?.genderScope);
  const canEdit = hasPermission("users", "edit");
  const canDelete = hasPermission("users", "delete");

  const load = useCallback(async () => {
    try {
      const [userList, roleList] = await Promise.all([
        invokeCommand<UserRow[]>("get_users"),
        invokeCommand<RoleRow[]>("get_roles"),
      ]);
      setUsers(userList);
      setRoles(roleList);
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  function openNew() {
    setEditing(null);
    setForm(emptyForm(own));
    setShowPassword(false);
    setFormOpen(true);
  }

  function openEdit(row: UserRow) {
    setEditing(row);
    setForm(formFromRow(row));
    setShowPassword(false);
    setFormOpen(true);
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    try {
      if (editing) await invokeCommand("update_user", { userId: editing.id, user: formPayload(form) });
      else await invokeCommand("add_user", { user: formPayload(form) });
      toast({ title: editing ? t("تم تحديث المستخدم") : t("تم إضافة المستخدم") });
      setFormOpen(false);
      await load();
    } catch (failure) {
      toast({ title: t("تعذر الحفظ"), description: failureText(failure), variant: "destructive" });
    }
  }

  async function flipActive(row: UserRow) {
    try {
      await invokeCommand("update_user", { userId: row.id, user: activeTogglePayload(row) });
      await load();
    } catch (failure) {
      toast({ title: t("تعذر التغيير"), description: failureText(failure), variant: "destructive" });
    }
  }

  async function remove(row: UserRow) {
    setDeleting(null);
    try {
      await invokeCommand("delete_user", { userId: row.id });
      toast({ title: t("تم حذف المستخدم") });
      await load();
    } catch (failure) {
      toast({ title: t("تعذر الحذف"), description: failureText(failure), variant: "destructive" });
    }
  }

  const set = <K extends keyof UserForm>(key: K, value: UserForm[K]) => setForm((current) => ({ ...current, [key]: value }));
  const viewer = { id: me?.id ?? "", isSuperAdmin, canEdit, canDelete };

  return (
    <div className="mx-auto max-w-6xl">
      <PageHeader
        icon={UserCog}
        title={t("المستخدمين")}
        description={t("حسابات الموظفين وأدوارهم — الصفحات اللي كل موظف يشوفها بتتحدد من دوره")}
        actions={
          hasPermission("users", "create") ? (
            <Button onClick={openNew}>
              <Plus />
              {t("مستخدم جديد")}
            </Button>
          ) : null
        }
      />

      <div className="surface overflow-x-auto">
        <table className="w-full text-sm" data-testid="users-table">
          <thead>
            <tr className="border-b text-xs text-muted-foreground">
              <th className="px-4 py-3 text-start font-medium">{t("المستخدم")}</th>
              <th className="px-4 py-3 text-start font-medium">{t("الأدوار")}</th>
              <th className="px-4 py-3 text-start font-medium">{t("آخر دخول")}</th>
              <th className="px-4 py-3 text-start font-medium">{t("الحالة")}</th>
              <th className="px-4 py-3 text-start font-medium">{t("إجراءات")}</th>
            </tr>
          </thead>
          <tbody>
            {users.map((row) => {
              const rights = rowRights(row, viewer);
              const scope = asScope(row.genderScope);
              return (
                <tr key={row.id} className="border-b last:border-b-0" data-testid="user-row">
                  <td className="px-4 py-3">
                    <div className="flex items-center gap-3">
                      <Avatar name={row.fullName} size={38} />
                      <div className="min-w-0">
                        <div className="flex items-center gap-1.5 font-medium">
                          {row.fullName}
                          {row.isSuperAdmin ? <Crown className="h-3.5 w-3.5 text-amber-400" aria-label={t("المدير العام")} /> : null}
                          {row.id === me?.id ? <span className="chip-primary text-[10px]">{t("إنت")}</span> : null}
                        </div>
                        <div dir="ltr" className="truncate text-start text-xs text-muted-foreground">{row.email}</div>
                      </div>
                    </div>
                  </td>
                  <td className="px-4 py-3">
                    <div className="flex flex-wrap gap-1">
                      {row.isSuperAdmin ? <span className="chip-warning">{t("المدير العام")}</span> : null}
                      {row.roles.map((roleName) => (
                        <span key={roleName} className="chip-muted">{roleLabel(roleName)}</span>
                      ))}
                      {!row.isSuperAdmin && scope !== "all" ? (
                        <span className={scope === "female" ? "chip-danger" : "chip-info"}>
                          {t("بيشوف {v0}", { v0: scopeLabel(scope) })}
                        </span>
                      ) : null}
                      {!row.isSuperAdmin && row.roles.length === 0 ? (
                        <span className="chip-danger">{t("من غير دور — مش هيشوف أي صفحة")}</span>
                      ) : null}
                    </div>
                  </td>
                  <td className="whitespace-nowrap px-4 py-3 text-muted-foreground">
                    {row.lastLogin ? formatRelative(row.lastLogin) : t("عمره ما دخل")}
                  </td>
                  <td className="px-4 py-3">
                    <Switch
                      checked={row.active}
                      disabled={!rights.canToggle}
                      onCheckedChange={() => void flipActive(row)}
                      aria-label={t("الحالة")}
                    />
                  </td>
                  <td className="px-4 py-3">
                    <div className="flex gap-1">
                      {rights.canEdit ? (
                        <Button size="icon-sm" variant="ghost" aria-label={t("تعديل")} onClick={() => openEdit(row)}>
                          <Pencil />
                        </Button>
                      ) : null}
                      {rights.canDelete ? (
                        <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={() => setDeleting(row)}>
                          <Trash2 className="text-destructive" />
                        </Button>
                      ) : null}
                    </div>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>

      <StaffAttendanceCard users={users.filter((row) => row.active)} />

      <Dialog open={formOpen} onOpenChange={setFormOpen}>
        <DialogContent className="max-h-[90vh] max-w-xl overflow-y-auto">
          <DialogHeader>
            <DialogTitle>{editing ? t("تعديل {fullName}", { fullName: editing.fullName }) : t("مستخدم جديد")}</DialogTitle>
          </DialogHeader>
          <form className="grid gap-4" onSubmit={(event) => void submit(event)} data-testid="user-form">
            <div className="grid gap-3 sm:grid-cols-2">
              <div className="grid gap-1.5">
                <Label htmlFor="user-name">{t("الاسم")}</Label>
                <Input id="user-name" required value={form.fullName} onChange={(e) => set("fullName", e.target.value)} />
              </div>
              <div className="grid gap-1.5">
                <Label htmlFor="user-phone">{t("الموبايل")}</Label>
                <Input id="user-phone" type="tel" dir="ltr" value={form.phone} onChange={(e) => set("phone", e.target.value)} />
              </div>
            </div>
            <div className="grid gap-1.5">
              <Label htmlFor="user-email">{t("الإيميل (اسم الدخول)")}</Label>
              <Input id="user-email" type="email" dir="ltr" required value={form.email} onChange={(e) => set("email", e.target.value)} />
            </div>
            <div className="grid gap-1.5">
              <Label htmlFor="user-password">
                {editing ? t("كلمة مرور جديدة (سيبها فاضية عشان تفضل زي ما هي)") : t("كلمة المرور")}
              </Label>
              <PasswordInput
                id="user-password"
                autoComplete="new-password"
                required={!editing}
                minLength={editing ? undefined : 6}
                value={form.password}
                onChange={(e) => set("password", e.target.value)}
                shown={showPassword}
                onToggleShown={() => setShowPassword((shown) => !shown)}
              />
            </div>

            {isSuperAdmin ? (
              <label className="flex items-center justify-between gap-3 rounded-xl border p-3 text-sm">
                <span className="flex items-center gap-2">
                  <Crown className="h-4 w-4 text-amber-400" />
                  {t("مدير عام (كل الصلاحيات)")}
                </span>
                <Switch checked={form.isSuperAdmin} onCheckedChange={(on) => set("isSuperAdmin", on)} />
              </label>
            ) : null}

            {form.isSuperAdmin ? null : (
              <>
                <div className="grid gap-2">
                  <div className="field-label">{t("الأعضاء اللي يشوفهم")}</div>
                  <div className="flex flex-wrap gap-2">
                    {scopeChoices(own).map((scope) => (
                      <button
                        key={scope}
                        type="button"
                        aria-pressed={form.genderScope === scope}
                        onClick={() => set("genderScope", scope)}
                        className={cn(
                          "flex items-center gap-2 rounded-xl border px-3 py-2 text-sm transition-colors",
                          form.genderScope === scope ? "border-primary bg-primary/10 text-primary" : "hover:border-primary/50",
                        )}
                      >
                        <span>{scopeMark(scope)}</span>
                        {scopeLabel(scope)}
                      </button>
                    ))}
                  </div>
                  <p className="text-xs text-muted-foreground">
                    {scopeNote(form.genderScope)} {t("المدير العام بيشوف الكل دايمًا.")}
                  </p>
                </div>
                <div className="grid gap-2">
                  <div className="field-label">{t("الأدوار")}</div>
                  <div className="grid gap-2 sm:grid-cols-2">
                    {formRoles(roles, isSuperAdmin).map((role) => {
                      const id = `user-role-${role.id}`;
                      const ticked = form.roleIds.includes(role.id);
                      return (
                        <label
                          key={role.id}
                          htmlFor={id}
                          className={cn("flex items-center gap-3 rounded-xl border p-3", ticked && "border-primary/60 bg-primary/5")}
                        >
                          <Checkbox
                            id={id}
                            checked={ticked}
                            onCheckedChange={(on) => set("roleIds", toggleRoleId(form.roleIds, role.id, on === true))}
                          />
                          <span className="min-w-0">
                            <span className="block text-sm font-medium">{roleLabel(role.name)}</span>
                            <span className="num block text-[11px] text-muted-foreground">
                              {t("{permissionCount} صلاحية", { permissionCount: role.permissionCount })}
                            </span>
                          </span>
                        </label>
                      );
                    })}
                  </div>
                </div>
              </>
            )}

            <DialogFooter>
              <Button type="submit">{editing ? t("حفظ") : t("إضافة")}</Button>
            </DialogFooter>
          </form>
        </DialogContent>
      </Dialog>

      <DeleteQuestion
        record={deleting}
        onClose={() => setDeleting(null)}
        title={(user) => t("حذف {fullName}؟", { fullName: user.fullName })}
        onConfirm={remove}
      />
    </div>
  );
}
