// Browser test of every page of the sidebar, and every tab of a page in tabs, in both languages
// at the smallest window the program allows and at the usual one, on a club with a few records
// of every kind: no page is wider than
// the window, and nothing in the page area scrolls sideways but a table's own scrolling body. A
// failure names each page, what overflows and by how much.
//   ZARVO_DEVSERVER=<path to zarvo-devserver> node --test e2e/layout-sweep.test.mjs
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { MANAGER, invoke, launchBrowser, localDateText, skipWithoutDevserver as skip, stopServers } from "./harness.mjs";
import { languages, windowSizes, withLanguage } from "./layout-support.mjs";
import { commandsAnswered, startQuickServer, tokenPage } from "./bigclub-support.mjs";

/** A club past its first run with a few of everything the pages list, names of a usual length among them. */
async function smallClub() {
  const server = await startQuickServer();
  await invoke(server, "set_language", { lang: "ar" });
  await invoke(server, "create_first_admin", { req: MANAGER });
  const { token } = await invoke(server, "login", { req: { email: MANAGER.email, password: MANAGER.password } });
  for (const [name, price, durationDays] of [["شهري", 600, 30], ["Quarterly", 1600, 90]]) {
    await invoke(server, "add_package", {
      token,
      package: { id: `PKG-${price}`, name, price, durationDays, notes: null, createdAt: 1, active: 1, sessions: 0, maxFreezeDays: 0 },
    });
  }
  const names = [
    "هبة الله سامح عبد العزيز محمد الدسوقي", "Abdel-Rahman Mohamed El-Sayed", "عمر عادل", "Karim Samy", "سارة نبيل",
    "Nour Hassan", "يوسف علي", "Salma Tarek",
  ];
  await invoke(server, "import_members", {
    token,
    recordPayments: true,
    rows: names.map((fullName, i) => ({
      fullName, phone: `0100000${String(i).padStart(4, "0")}`, gender: i % 2 ? "male" : "female",
      startDate: localDateText(-10 * i), packageName: i % 2 ? "Quarterly" : "شهري", paid: i % 3 === 0 ? 300 : undefined,
    })),
  });
  for (const [category, amount, note] of [["Cleaning", 120, null], ["Rent", 15000, "December"], ["نظافة", 75, "مناديل وصابون"]]) {
    await invoke(server, "add_expense", { token, category, amount, method: "cash", note });
  }
  await invoke(server, "add_income", { token, kind: "other", amount: 120, method: "cash", note: "Locker key", customerName: null });
  const products = [["Whey Protein 2 lb", "Supplements", 1450], ["مياه معدنية", "Drinks", 10], ["Gym Gloves", "Accessories", 350]];
  for (const [i, [name, category, price]] of products.entries()) {
    await invoke(server, "add_product", {
      token,
      product: {
        id: `P-${i}`, name, category, price, costPrice: Math.round(price * 0.6), stockQuantity: 40, minStockAlert: 5,
        taxApplicable: 0, loyaltyPoints: 0, barcode: `62210${i}`, active: 1,
      },
    });
  }
  await invoke(server, "checkout", {
    token,
    req: {
      memberId: null, customerName: "Walk-in", items: [{ productId: "P-0", quantity: 1 }, { productId: "P-1", quantity: 3 }],
      discount: 0, loyaltyPointsToUse: 0, paymentMethod: "cash", note: null,
    },
  });
  const trainer = { specialty: "Strength", phone: "01055555555", bio: null, active: 1, createdAt: 0 };
  await invoke(server, "add_trainer", { token, trainer: { ...trainer, id: "TRN-1", fullName: "Hany Fawzy" } });
  await invoke(server, "add_trainer", { token, trainer: { ...trainer, id: "TRN-2", fullName: "منى عبد الرحمن" } });
  for (const [i, name] of ["Mostafa Kamal", "ريم أحمد"].entries()) {
    await invoke(server, "save_lead", {
      token, lead: { id: "", name, phone: `0120000000${i}`, status: "new", contacts: 0, createdAt: 0, updatedAt: 0 },
    });
    await invoke(server, "add_day_pass", {
      token,
      pass: { fullName: name, phone: `0150000000${i}`, gender: "male", price: 50, method: "cash", visitDate: localDateText(0), notes: null },
    });
  }
  await invoke(server, "log_messages", {
    token,
    entries: names.slice(0, 3).map((memberName, i) => ({
      memberId: null, memberName, phone: `0100000${String(i).padStart(4, "0")}`, templateTitle: null,
      body: "اشتراكك هينتهي قريب، جدد النهارده واحجز مكانك في حصص المسا",
    })),
  });
  return { server, token };
}

/**
 * In the page: what makes the page wider than its window, or its page area scroll sideways
 * (`found`): each element whose box reaches past the page area's sides, outermost first, and
 * each box in the page area that scrolls sideways while holding no table. Beside it (`tables`),
 * the tables whose own body scrolls sideways, which is allowed but worth a look.
 */
function sidewaysOverflow() {
  const main = document.querySelector("main");
  const describe = (element) => {
    const testId = element.getAttribute("data-testid");
    const classes = [...element.classList].slice(0, 4).join(".");
    const text = (element.innerText ?? "").replace(/\s+/g, " ").trim().slice(0, 40);
    return `<${element.tagName.toLowerCase()}${testId ? ` data-testid=${testId}` : ""}${classes ? ` .${classes}` : ""}>` +
      (text ? ` "${text}"` : "");
  };
  const found = [];
  const page = document.scrollingElement;
  if (page.scrollWidth > window.innerWidth) found.push(`the page is ${page.scrollWidth} px wide in a ${window.innerWidth} px window`);
  const tablesScrolled = [];
  if (!main) return { found, tables: tablesScrolled };
  // The page area's own width, without its scroll bar (at the left in Arabic).
  const box = main.getBoundingClientRect();
  const rtl = getComputedStyle(main).direction === "rtl";
  const area = rtl ? { left: box.right - main.clientWidth, right: box.right } : { left: box.left, right: box.left + main.clientWidth };
  if (main.scrollWidth > main.clientWidth + 1) {
    found.push(`the page area scrolls sideways: ${main.scrollWidth} px of content in ${main.clientWidth} px`);
  }
  // A box that clips or scrolls sideways keeps what it holds inside.
  const clips = (element) => getComputedStyle(element).overflowX !== "visible";
  const outside = (element) => {
    const box = element.getBoundingClientRect();
    return box.width > 0 && (box.right > area.right + 1 || box.left < area.left - 1);
  };
  const walk = (element) => {
    for (const child of element.children) {
      if (outside(child)) {
        const box = child.getBoundingClientRect();
        found.push(`${describe(child)} is ${Math.round(box.width)} px wide, from ${Math.round(box.left)} to ${Math.round(box.right)} px` +
          ` (the page area: ${Math.round(area.left)} to ${Math.round(area.right)} px)`);
        continue;
      }
      if (!clips(child)) walk(child);
    }
  };
  walk(main);
  const tables = "table, [role=table], [role=grid]";
  for (const element of main.querySelectorAll("*")) {
    const overflowX = getComputedStyle(element).overflowX;
    if (!/(auto|scroll)/.test(overflowX) || element.scrollWidth <= element.clientWidth + 1) continue;
    const what = `${describe(element)} scrolls sideways: ${element.scrollWidth} px of content in ${element.clientWidth} px`;
    if (element.matches(tables) || element.querySelector(tables)) tablesScrolled.push(what);
    else found.push(what);
  }
  return { found: found.slice(0, 8), tables: tablesScrolled };
}

/** Scrolls the page area to its end and back, so that blocks laid out only near the window are laid out. */
async function layOutWholePage(page) {
  await page.evaluate(async () => {
    const main = document.querySelector("main");
    if (!main) return;
    const frame = () => new Promise((done) => requestAnimationFrame(done));
    for (let i = 0; i < 30 && main.scrollTop + main.clientHeight < main.scrollHeight - 1; i++) {
      main.scrollTop += main.clientHeight;
      await frame();
    }
    await frame();
    main.scrollTop = 0;
    await frame();
  });
}

describe("every page of the sidebar fits the window", { skip }, () => {
  let browser;
  let club;

  before(async () => {
    browser = await launchBrowser();
    club = await smallClub();
  });

  after(async () => {
    await browser?.close();
    stopServers();
  });

  for (const lang of languages) {
    for (const size of windowSizes) {
      test(`in ${lang === "ar" ? "Arabic" : "English"} at ${size.width} × ${size.height}`, async (t) => {
        const page = await tokenPage(browser, club.server, club.token, withLanguage("/", lang), size);
        const sidebar = page.locator("aside.app-sidebar");
        await sidebar.locator("a[href='/members']").first().waitFor();
        const paths = await sidebar.locator("a[href^='/']").evaluateAll((links) => [...new Set(links.map((link) => link.getAttribute("href")))]);
        assert.ok(paths.length >= 20, `the sidebar lists the pages: ${paths.join(" ")}`);
        const failures = [];
        const check = async (where) => {
          await commandsAnswered(page);
          await layOutWholePage(page);
          const { found, tables } = await page.evaluate(sidewaysOverflow);
          if (found.length) failures.push(`${where}:\n    ${found.join("\n    ")}`);
          for (const table of tables) t.diagnostic(`${where}: ${table} (a table's own scrolling body)`);
        };
        for (const path of paths) {
          await sidebar.locator(`a[href="${path}"]`).first().click();
          const area = page.locator(`main > div[data-path="${path}"]`);
          await area.locator("h1, h2").first().waitFor();
          await check(path);
          // A page in tabs (the reports, the cashbox, the messages) is checked on each of them.
          const tabs = area.locator('[role="tab"]:not([aria-selected="true"])');
          for (const name of await tabs.allInnerTexts()) {
            await area.getByRole("tab", { name: name.trim(), exact: true }).first().click();
            await check(`${path} › ${name.trim()}`);
          }
        }
        await page.context().close();
        assert.deepEqual(failures, [], `pages wider than the ${lang} ${size.width} × ${size.height} window:\n  ${failures.join("\n  ")}`);
      });
    }
  }
});
