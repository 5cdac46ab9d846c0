// The users screen's rules without React: the form's payload, the active
// switch's payload, which visibility choices a scoped manager may offer, and
// who may act on which row.
import { translate } from "../lib/i18n";
import { SUPER_ADMIN_ROLE, type RoleRow } from "./rolesLogic";

export type Scope = "all" | "male" | "female";

export interface UserRow {
  id: string;
  email: string;
  fullName: string;
  phone: string | null;
  roles: string[];
  roleIds: string[];
  isSuperAdmin: boolean;
  active: boolean;
  lastLogin: number | null;
  createdAt: number;
  genderScope: string | null;
}

export interface UserForm {
  email: string;
  fullName: string;
  phone: string;
  password: string;
  roleIds: string[];
  isSuperAdmin: boolean;
  active: boolean;
  genderScope: Scope;
}

export interface UserInput {
  email: string;
  fullName: string;
  phone: string | null;
  password: string | null;
  roleIds: string[];
  isSuperAdmin: boolean;
  active: boolean;
  genderScope: Scope;
}

export const scopeOrder: readonly Scope[] = ["all", "male", "female"];

const scopeTexts: Record<Scope, { label: string; mark: string }> = {
  all: { label: "رجالة وبنات", mark: "👥" },
  male: { label: "رجالة بس", mark: "👨" },
  female: { label: "بنات بس", mark: "👩" },
};

export const scopeLabel = (scope: Scope): string => translate(scopeTexts[scope].label);
export const scopeMark = (scope: Scope): string => scopeTexts[scope].mark;

export function asScope(value: string | null | undefined): Scope {
  return value === "male" || value === "female" ? value : "all";
}

/** What the signed-in user may see themselves; a super admin sees everyone. */
export function ownVisibility(isSuperAdmin: boolean, genderScope: string | null | undefined): Scope {
  return isSuperAdmin ? "all" : asScope(genderScope);
}

/** A scoped manager can only hand on their own scope. */
export const scopeChoices = (own: Scope): Scope[] => (own === "all" ? [...scopeOrder] : [own]);

export function emptyForm(own: Scope): UserForm {
  return {
    email: "", fullName: "", phone: "", password: "", roleIds: [],
    isSuperAdmin: false, active: true, genderScope: own,
  };
}

export function formFromRow(row: UserRow): UserForm {
  return {
    email: row.email,
    fullName: row.fullName,
    phone: row.phone ?? "",
    password: "",
    roleIds: [...row.roleIds],
    isSuperAdmin: row.isSuperAdmin,
    active: row.active,
    genderScope: asScope(row.genderScope),
  };
}

export function formPayload(form: UserForm): UserInput {
  return {
    email: form.email,
    fullName: form.fullName,
    phone: form.phone === "" ? null : form.phone,
    password: form.password === "" ? null : form.password,
    roleIds: form.roleIds,
    isSuperAdmin: form.isSuperAdmin,
    active: form.active,
    genderScope: form.isSuperAdmin ? "all" : form.genderScope,
  };
}

/** Flipping a row's switch resends the row as it is, with only `active` changed and the password kept. */
export function activeTogglePayload(row: UserRow): UserInput {
  return {
    email: row.email,
    fullName: row.fullName,
    phone: row.phone,
    password: null,
    roleIds: row.roleIds,
    isSuperAdmin: row.isSuperAdmin,
    active: !row.active,
    genderScope: asScope(row.genderScope),
  };
}

export function toggleRoleId(roleIds: readonly string[], id: string, on: boolean): string[] {
  if (on) return roleIds.includes(id) ? [...roleIds] : [...roleIds, id];
  return roleIds.filter((held) => held !== id);
}

/** The Super Admin role is only offered to a super admin. */
export const formRoles = (roles: readonly RoleRow[], viewerIsSuperAdmin: boolean): RoleRow[] =>
  roles.filter((role) => viewerIsSuperAdmin || role.name !== SUPER_ADMIN_ROLE);

export interface RowRights {
  canToggle: boolean;
  canEdit: boolean;
  canDelete: boolean;
}

export function rowRights(
  row: UserRow,
  viewer: { id: string; isSuperAdmin: boolean; canEdit: boolean; canDelete: boolean },
): RowRights {
  const own = row.id === viewer.id;
  return {
    canToggle: viewer.canEdit && !row.isSuperAdmin && !own,
    canEdit: viewer.canEdit && (!row.isSuperAdmin || viewer.isSuperAdmin),
    canDelete: viewer.canDelete && !row.isSuperAdmin && !own,
  };
}

export function scopeNote(scope: Scope): string {
  if (scope === "female") {
    return translate("الموظف ده هيشوف ويتعامل مع بيانات العضوات البنات بس (الأعضاء، الحضور، التقارير، الحصص اليومية).");
  }
  if (scope === "male") return translate("الموظف ده هيشوف ويتعامل مع بيانات الأعضاء الرجالة بس.");
  return translate("هيشوف كل الأعضاء رجالة وبنات.");
}
