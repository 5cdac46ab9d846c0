import { describe, expect, it } from "vitest";
import type { RoleRow } from "./rolesLogic";
import {
  activeTogglePayload, emptyForm, formFromRow, formPayload, formRoles, rowRights, scopeChoices, toggleRoleId,
  type UserRow,
} from "./usersLogic";

const row: UserRow = {
  id: "u1", email: "sara@club.test", fullName: "Sara", phone: null, roles: ["Reception"], roleIds: ["r"],
  isSuperAdmin: false, active: true, lastLogin: null, createdAt: 0, genderScope: null,
};

describe("user form payload", () => {
  it("sends empty phone and password as null so the stored password is kept", () => {
    const payload = formPayload(formFromRow(row));
    expect(payload.phone).toBeNull();
    expect(payload.password).toBeNull();
    expect(payload.genderScope).toBe("all");
  });

  it("a super admin is always sent as seeing everyone, with the roles ticked before", () => {
    const form = { ...emptyForm("female"), roleIds: ["r"], isSuperAdmin: true };
    expect(formPayload(form)).toMatchObject({ genderScope: "all", roleIds: ["r"], active: true });
  });

  it("the active switch resends the row with only active flipped", () => {
    expect(activeTogglePayload({ ...row, genderScope: "male" })).toEqual({
      email: row.email, fullName: "Sara", phone: null, password: null, roleIds: ["r"],
      isSuperAdmin: false, active: false, genderScope: "male",
    });
  });

  it("keeps the order roles were ticked in", () => {
    expect(toggleRoleId(toggleRoleId(["b"], "a", true), "b", false)).toEqual(["a"]);
    expect(toggleRoleId(["a"], "a", true)).toEqual(["a"]);
  });
});

describe("who may do what", () => {
  it("a scoped manager can only hand on their own scope and starts new users there", () => {
    expect(scopeChoices("female")).toEqual(["female"]);
    expect(scopeChoices("all")).toEqual(["all", "male", "female"]);
    expect(emptyForm("female").genderScope).toBe("female");
  });

  it("protects the viewer's own row and super admin rows", () => {
    const viewer = { id: "me", isSuperAdmin: false, canEdit: true, canDelete: true };
    expect(rowRights(row, viewer)).toEqual({ canToggle: true, canEdit: true, canDelete: true });
    expect(rowRights({ ...row, id: "me" }, viewer)).toEqual({ canToggle: false, canEdit: true, canDelete: false });
    expect(rowRights({ ...row, isSuperAdmin: true }, viewer)).toEqual({ canToggle: false, canEdit: false, canDelete: false });
    expect(rowRights({ ...row, isSuperAdmin: true }, { ...viewer, isSuperAdmin: true }).canEdit).toBe(true);
  });

  it("offers the Super Admin role only to a super admin", () => {
    const roles = [{ name: "Super Admin", id: "s" }, { name: "Admin", id: "a" }] as RoleRow[];
    expect(formRoles(roles, false).map((r) => r.id)).toEqual(["a"]);
    expect(formRoles(roles, true)).toHaveLength(2);
  });
});
