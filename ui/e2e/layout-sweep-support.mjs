// What the layout sweeps share, in Chromium (layout-sweep.test.mjs) and in the desktop window
// (scripts/desktop/layout-sweep.mjs): the club they look at, and the measures taken in the page.
// The measures are plain functions that run in the page, handed over as their source by either
// driver, so that both engines are judged by the same code.
import { MANAGER, invoke, localDateText } from "./harness.mjs";
import { startQuickServer } from "./bigclub-support.mjs";

/**
 * A club past its first run with a few of everything the pages list, names of a usual length
 * among them, and a few visits today so that the crowd meter has hours to name.
 */
export async function smallClub() {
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
  // Today's visits of five members whose subscription still runs: the kiosk's board is full.
  const members = await invoke(server, "get_members", { token, withPhotos: false, limit: null });
  for (const member of members.filter((m) => m.subscriptionEndDate >= localDateText(0)).slice(0, 5)) {
    await invoke(server, "log_checkin", { token, memberId: member.id, method: "manual" });
  }
  await invoke(server, "save_settings", { token, values: { zarvo_capacity: "40" } });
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
 * A time zone in which it is now about noon: there the crowd meter has both an expected peak
 * (the hour of today's visits) and quiet hours still to come, whatever the time of the run.
 */
export function noonZone() {
  const hoursEast = 12 - new Date().getUTCHours();
  // The zone's name counts the other way round.
  return hoursEast === 0 ? "Etc/GMT" : `Etc/GMT${hoursEast > 0 ? "-" : "+"}${Math.abs(hoursEast)}`;
}

/**
 * In the page: what makes the page wider than its window, or its page area scroll sideways
 * (`found`): each element whose box reaches past the page area's sides, outermost first, and
 * each box in the page area that scrolls sideways while holding no table. Beside it (`tables`),
 * the tables whose own body scrolls sideways, which is allowed but worth a look.
 */
export function sidewaysOverflow() {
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
  if (page.scrollWidth > page.clientWidth) found.push(`the page scrolls sideways: ${page.scrollWidth} px of content in ${page.clientWidth} px`);
  const tablesScrolled = [];
  if (!main) return { found, tables: tablesScrolled };
  // The page area's own width, without its scroll bar (at the left in Arabic).
  const box = main.getBoundingClientRect();
  const rtl = getComputedStyle(main).direction === "rtl";
  const area = rtl ? { left: box.right - main.clientWidth, right: box.right } : { left: box.left, right: box.left + main.clientWidth };
  if (main.scrollWidth > main.clientWidth + 1) {
    found.push(`the page area scrolls sideways: ${main.scrollWidth} px of content in its ${main.clientWidth} px box` +
      ` (${main.scrollWidth - main.clientWidth} px too wide)`);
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
        const past = Math.max(box.right - area.right, area.left - box.left);
        found.push(`${describe(child)} is ${Math.round(box.width)} px wide, from ${Math.round(box.left)} to ${Math.round(box.right)} px` +
          ` (the page area: ${Math.round(area.left)} to ${Math.round(area.right)} px; ${Math.round(past)} px past it)`);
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
    const what = `${describe(element)} scrolls sideways: ${element.scrollWidth} px of content in ${element.clientWidth} px` +
      ` (${element.scrollWidth - element.clientWidth} px too wide)`;
    if (element.matches(tables) || element.querySelector(tables)) tablesScrolled.push(what);
    else found.push(what);
  }
  return { found: found.slice(0, 8), tables: tablesScrolled };
}

/**
 * In the page: scrolls the page area to its end and back, so that blocks laid out only near the
 * window are laid out. Resolves once it is back at the top.
 */
export async function layOutWholePage() {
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
}

/**
 * In the page, on the kiosk: what of its crowd meter is cut off or covered. Each part of the
 * meter (its heading, the gauge, the bars, the quiet hours, the expected peak) must be drawn
 * inside the meter's room in the side panel, above the leaderboard's heading, and inside the
 * window. Returns the faults found and how far the meter is drawn down to fit (1: full size), or
 * null while the meter has not come.
 */
export function kioskCrowdCut() {
  const meter = document.querySelector("[data-testid=kiosk-crowd] [data-testid=crowd-meter]");
  const heading = document.querySelector("[data-testid=kiosk-board-heading]");
  if (!meter || !heading) return null;
  const limit = document.querySelector("[data-testid=kiosk-crowd]").getBoundingClientRect();
  const boardTop = heading.getBoundingClientRect().top;
  const parts = [
    ["the heading", meter.querySelector("h3")],
    ["the gauge", meter.querySelector("[role=img]")],
    ["the level", meter.querySelector("[data-testid=crowd-level]")],
    ["the bars", meter.querySelector("[data-testid=crowd-bars]")],
    ...[...meter.querySelectorAll("[data-testid=crowd-best-hour]")].map((chip) => [`the quiet hour "${chip.textContent}"`, chip]),
    ["the expected peak", meter.querySelector("[data-testid=crowd-peak]")],
  ];
  const faults = [];
  for (const [what, element] of parts) {
    if (!element) continue;
    const box = element.getBoundingClientRect();
    const where = `${Math.round(box.top)} to ${Math.round(box.bottom)} px`;
    if (box.bottom > limit.bottom + 0.5 || box.top < limit.top - 0.5) {
      faults.push(`${what} (${where}) is cut by the meter's box (${Math.round(limit.top)} to ${Math.round(limit.bottom)} px)`);
    } else if (box.bottom > boardTop + 0.5) {
      faults.push(`${what} (${where}) runs under the leaderboard's heading (from ${Math.round(boardTop)} px)`);
    } else if (box.left < -0.5 || box.right > innerWidth + 0.5 || box.bottom > innerHeight + 0.5) {
      faults.push(`${what} is outside the window`);
    }
  }
  const scale = Math.round((meter.getBoundingClientRect().height / meter.offsetHeight) * 100) / 100;
  return { faults, scale };
}
