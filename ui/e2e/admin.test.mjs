// Browser tests of the administration screens (settings, roles, users and the
// activity log) as a club manager uses them, against zarvo-devserver.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/admin.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  MANAGER, commandsSent, invoke, launchBrowser, openClub, screenshot, signedInPage, skipWithoutDevserver as skip,
  stopServers, toastAfter,
} from "./harness.mjs";

let browser;

const managerPage = (server, path) => signedInPage(browser, server, path, MANAGER);

const staffInput = (fullName, email, password, roleIds, genderScope = "all") => ({
  email, fullName, phone: null, password, roleIds, isSuperAdmin: false, active: true, genderScope,
});

/** Fills the new-user form with one ticked role; sending it is the caller's. */
async function fillUserForm(form, { name, email, password, role }) {
  await form.locator("#user-name").fill(name);
  await form.locator("#user-email").fill(email);
  await form.locator("#user-password").fill(password);
  await form.getByText(role, { exact: true }).click();
}

const addButton = (form) => form.getByRole("button", { name: "Add", exact: true });

describe("administration screens in the browser", { skip }, () => {
  let server;

  before(async () => {
    browser = await launchBrowser();
    ({ server } = await openClub(MANAGER));
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  test("the manager renames the club, tidies the expense list and takes a backup; all kept after a reload", async () => {
    const page = await managerPage(server, "/settings");
    const name = page.locator("#setting-zarvo_name");
    await name.waitFor();
    assert.equal(await page.locator("html").getAttribute("dir"), "ltr");
    // The default expense headings show until the club keeps its own list.
    assert.match(await page.locator("#setting-expense_categories").inputValue(), /^Rent, Electricity & water, /);

    await name.fill("Iron Temple");
    await page.locator("#setting-expense_categories").fill("Rent ،, Water ,, Staff");
    await page.locator("#setting-checkin_cooldown_min").fill("45");
    assert.match(await toastAfter(page, () => page.getByRole("button", { name: "Save settings" }).click()), /Settings saved ✅/);

    assert.match(await toastAfter(page, () => page.getByRole("button", { name: "Back up now" }).click()), /Backup created/);
    await page.locator('[data-testid="backup-info"]').getByText(/backups/).first().waitFor();

    await page.reload();
    await page.locator("#setting-zarvo_name").waitFor();
    await page.waitForFunction(() => document.querySelector("#setting-zarvo_name")?.value === "Iron Temple");
    assert.equal(await page.locator("#setting-expense_categories").inputValue(), "Rent,Water,Staff");
    assert.equal(await page.locator("#setting-checkin_cooldown_min").inputValue(), "45");
    // The daily auto-send can't be switched on while the normal mode is shown.
    assert.equal(await page.locator('[data-testid="auto-wa-switch"]').isDisabled(), true);
    await page.context().close();
  });

  test("the manager creates a Cashier role, gives it Members add, and saves it", async () => {
    const page = await managerPage(server, "/roles");
    // A new club opens on the first role that isn't Super Admin.
    await page.getByRole("button", { name: /Manager \(Admin\)/, pressed: true }).waitFor();

    await page.getByRole("button", { name: "New role" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.locator("#new-role-name").fill("Cashier");
    assert.match(await toastAfter(page, () => dialog.getByRole("button", { name: "Create" }).click()), /Role created/);
    await page.getByRole("button", { name: /^Cashier/, pressed: true }).waitFor();
    assert.equal(await page.locator("#role-name").inputValue(), "Cashier");

    const membersRow = page.locator('[data-testid="perm-row-members"]');
    const membersView = membersRow.getByRole("switch");
    assert.equal(await membersView.getAttribute("aria-checked"), "false");
    // Ticking Add also opens the Members page for the role.
    await page.locator("#perm-members-create").click();
    assert.equal(await membersView.getAttribute("aria-checked"), "true");
    await page.locator("#perm-widget-kpi_members").click();
    assert.equal(await page.locator('[data-testid="perm-row-dashboard"]').getByRole("switch").getAttribute("aria-checked"), "true");
    await page.locator("#role-description").fill("Front desk money");

    assert.match(
      await toastAfter(page, () => page.getByRole("button", { name: "Save", exact: true }).click()),
      /Role permissions saved ✅/,
    );
    await page.getByRole("button", { name: /^Cashier.*4 permissions/ }).waitFor();
    await page.locator('[data-testid="visible-summary"]').getByText("Visible to this role (2 pages):").waitFor();

    await page.reload();
    await page.getByRole("button", { name: /^Cashier/ }).click();
    await page.waitForFunction(() => document.querySelector("#perm-members-create")?.getAttribute("data-state") === "checked");
    assert.equal(await page.locator("#role-description").inputValue(), "Front desk money");
    await page.context().close();
  });

  test("the manager adds a cashier with that role and sees them in the list", async () => {
    const page = await managerPage(server, "/users");
    await page.getByRole("button", { name: "New user" }).click();
    const form = page.locator('form[data-testid="user-form"]');
    await form.waitFor();
    await fillUserForm(form, { name: "Karim Samy", email: "karim@club.test", password: "karim-pass", role: "Cashier" });
    assert.match(await toastAfter(page, () => addButton(form).click()), /User added/);

    const row = page.locator('[data-testid="user-row"]').filter({ hasText: "karim@club.test" });
    await row.getByText("Cashier", { exact: true }).waitFor();
    await row.getByText("Never logged in").waitFor();
    // The manager's own row can't be switched off or deleted.
    const own = page.locator('[data-testid="user-row"]').filter({ hasText: MANAGER.email });
    assert.equal(await own.getByRole("switch").isDisabled(), true);
    assert.equal(await own.getByRole("button", { name: "Delete" }).count(), 0);

    // The new account can sign in and sees the Members page its role opens.
    const session = await invoke(server, "login", { req: { email: "karim@club.test", password: "karim-pass" } });
    assert.ok(session.permissions.includes("members:create"));
    await page.context().close();
  });

  test("the manager reads the day's actions in the activity log and searches them", async () => {
    const page = await managerPage(server, "/audit");
    const table = page.locator('[data-testid="audit-table"]');
    await table.waitFor();
    for (const label of ["Create role", "Edit role permissions", "Add user", "Edit settings", "Backup", "Sign in"]) {
      await table.getByText(label, { exact: true }).first().waitFor();
    }
    await page.getByPlaceholder("Search by staff name or action...").fill("Add user");
    await table.getByText("Add user", { exact: true }).waitFor();
    assert.equal(await table.getByText("Create role", { exact: true }).count(), 0);
    await page.getByPlaceholder("Search by staff name or action...").fill("nothing like this");
    await page.getByText("No actions", { exact: true }).waitFor();
    await page.context().close();
  });

  test("a receptionist who may only view the settings sees them but can't change them", async () => {
    const { token } = await invoke(server, "login", { req: MANAGER });
    const roleId = await invoke(server, "add_role", { token, name: "Settings viewer", description: null, copyFrom: null });
    await invoke(server, "update_role_permissions", { token, roleId, keys: ["settings:view"] });
    await invoke(server, "add_user", { token, user: staffInput("Nour", "nour@club.test", "nour-pass", [roleId]) });
    const page = await signedInPage(browser, server, "/settings", { email: "nour@club.test", password: "nour-pass" });
    await page.waitForFunction(() => document.querySelector("#setting-zarvo_name")?.value === "Iron Temple");
    assert.equal(await page.locator("#setting-zarvo_name").isDisabled(), true);
    assert.equal(await page.getByRole("button", { name: "Save settings" }).count(), 0);
    assert.equal(await page.getByRole("button", { name: "Back up now" }).count(), 0);
    // The WhatsApp test row still works for a viewer.
    await page.getByPlaceholder("Try it on your number 01xxxxxxxxx").fill("01012345678");
    assert.equal(await page.getByRole("button", { name: "Test", exact: true }).isEnabled(), true);
    // Choosing a language does nothing without the edit right: the press sends nothing.
    await page.getByRole("button", { name: "العربية" }).click();
    assert.equal((await commandsSent(page)).includes("set_language"), false);
    assert.equal(await page.locator("html").getAttribute("dir"), "ltr");
    await page.context().close();
  });

  test("a manager who isn't a super admin is told why a role they can't fully grant is refused", async () => {
    const { token } = await invoke(server, "login", { req: MANAGER });
    const roles = await invoke(server, "get_roles", { token });
    const roleKeys = async (name) =>
      invoke(server, "get_role_permissions", { token, roleId: roles.find((role) => role.name === name).id });
    const adminKeys = new Set(await roleKeys("Admin"));
    const missing = (await roleKeys("Super Admin")).find((key) => !adminKeys.has(key));
    assert.ok(missing, "the Admin role lacks at least one key of the Super Admin role");
    const auditorId = await invoke(server, "add_role", { token, name: "Auditor", description: null, copyFrom: null });
    await invoke(server, "update_role_permissions", { token, roleId: auditorId, keys: [missing] });
    const adminRole = roles.find((role) => role.name === "Admin").id;
    await invoke(server, "add_user", { token, user: staffInput("Hany", "hany@club.test", "hany-pass", [adminRole]) });

    const page = await signedInPage(browser, server, "/users", { email: "hany@club.test", password: "hany-pass" });
    await page.getByRole("button", { name: "New user" }).click();
    const form = page.locator('form[data-testid="user-form"]');
    await form.getByText("Auditor", { exact: true }).waitFor();
    // Only a super admin may make super admins or hand out the Super Admin role.
    assert.equal(await form.getByText("Super admin (all permissions)").count(), 0);
    assert.equal(await form.getByText(/Super Admin/).count(), 0);
    await fillUserForm(form, { name: "Laila", email: "laila@club.test", password: "laila-pass", role: "Auditor" });
    assert.equal(
      await toastAfter(page, () => addButton(form).click()),
      `Couldn't save\nYou can't grant a permission you don't have (${missing})`,
    );
    // The form stays open with what was typed.
    assert.equal(await form.locator("#user-email").inputValue(), "laila@club.test");
    await page.context().close();
  });

  test("the four screens in Arabic", async () => {
    const { server: arabic, token } = await openClub(MANAGER, { language: "ar" });
    await invoke(arabic, "backup_now", { token });
    const roles = await invoke(arabic, "get_roles", { token });
    const reception = roles.find((role) => role.name === "Reception").id;
    const cashier = await invoke(arabic, "add_role", { token, name: "كاشير", description: null, copyFrom: reception });
    await invoke(arabic, "add_user", { token, user: staffInput("سارة حسن", "sara@club.test", "staff-pass", [cashier, reception], "female") });
    await invoke(arabic, "add_user", { token, user: staffInput("عمر خالد", "omar@club.test", "staff-pass", []) });
    const page = await managerPage(arabic, "/settings");
    await page.locator("#setting-zarvo_name").waitFor();
    assert.equal(await page.locator("html").getAttribute("dir"), "rtl");
    await page.getByRole("heading", { name: "الإعدادات" }).first().waitFor();
    await screenshot(page, "settings-ar");

    await page.goto(arabic.url + "/roles");
    await page.getByRole("button", { name: /مدير \(Admin\)/, pressed: true }).waitFor();
    await page.waitForFunction(() => document.querySelector("#perm-members-create")?.getAttribute("data-state") === "checked");
    await screenshot(page, "roles-ar");

    await page.goto(arabic.url + "/users");
    await page.locator('[data-testid="user-row"]').nth(2).waitFor();
    await page.getByText("من غير دور — مش هيشوف أي صفحة").waitFor();
    await screenshot(page, "users-ar");

    await page.goto(arabic.url + "/audit");
    await page.locator('[data-testid="audit-table"]').getByText("تسجيل دخول").first().waitFor();
    await screenshot(page, "audit-ar");
    await page.context().close();
  });
});
