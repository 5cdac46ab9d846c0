import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyLanguage } from "../lib/i18n";
import { contractDocument, fillContractTerms, printContract, type PrintedContract } from "./contractLogic";

beforeEach(() => applyLanguage("en"));

describe("the terms filled for a member", () => {
  const values = { name: "Ali Hassan", clubName: "Iron Hall", packageName: "", endDate: "2025-07-31" };

  it.each([
    {
      scene: "every occurrence of a field",
      terms: "{name} signs. {name} agrees with {zarvo_name} until {end_date}.",
      filled: "Ali Hassan signs. Ali Hassan agrees with Iron Hall until 2025-07-31.",
    },
    { scene: "no package leaves nothing in its place", terms: "Package: [{package}]", filled: "Package: []" },
    { scene: "fields it does not know stay", terms: "{phone} {Name}", filled: "{phone} {Name}" },
    { scene: "no fields", terms: "1. Be kind.\n2. Rack your weights.", filled: "1. Be kind.\n2. Rack your weights." },
  ])("$scene", ({ terms, filled }) => {
    expect(fillContractTerms(terms, values)).toBe(filled);
  });

  it("fills the fields in order, each as plain text", () => {
    // A name holding a later field's name is filled in turn; an earlier one is not.
    const odd = { name: "{package} {name}", clubName: "$& Club", packageName: "Gold", endDate: "{zarvo_name}" };
    expect(fillContractTerms("{name} / {zarvo_name} / {end_date}", odd)).toBe("Gold {name} / $& Club / {zarvo_name}");
  });
});

const printed = (fields: Partial<PrintedContract> = {}): PrintedContract => ({
  member: {
    fullName: "Omar <b>Said</b>", phoneNumber: "01011112222", subscriptionPrice: 800,
    subscriptionStartDate: "2025-06-01", subscriptionEndDate: "2025-06-30", qrCode: null,
  },
  packageName: null,
  terms: "1. <Rule> one\n2. Rule two",
  signature: "data:image/png;base64,AAAA",
  signedAt: new Date(2025, 5, 1, 18, 5).getTime(),
  clubName: "Iron & Steel",
  logo: "data:image/png;base64,LOGO",
  primary: "#123456",
  ...fields,
});

describe("the printed contract", () => {
  it("shows the member's details, the terms and the signature's place, all escaped", () => {
    const { title, body, css } = contractDocument(printed());
    expect(title).toBe("Omar <b>Said</b> contract");
    expect(body).toContain("<h1>Subscription contract — Iron &amp; Steel</h1>");
    expect(body).toContain("Jun 1, 2025 • 06:05 PM");
    expect(body).toContain("<td>Name</td><td>Omar &lt;b&gt;Said&lt;/b&gt;</td>");
    expect(body).toContain("<td>Package</td><td>Custom subscription</td>");
    expect(body).toContain("<td>Membership code</td><td dir=\"ltr\" class=\"num\">—</td>");
    expect(body).toContain('<div class="terms" dir="auto">1. &lt;Rule&gt; one\n2. Rule two</div>');
    expect(body).toContain("I, the undersigned, confirm that I have read and agree to the terms.");
    expect(body).toContain('<img class="signature" alt="">');
    expect(css).toContain(":root{--brand:#123456;}");
  });

  it("names the package and the card code when the member has them", () => {
    const { body } = contractDocument(printed({ packageName: "Gold", member: { ...printed().member, qrCode: "ZV-0042" } }));
    expect(body).toContain("<td>Package</td><td>Gold</td>");
    expect(body).toContain(">ZV-0042</td>");
  });

  it("never writes the signature into the document's text", () => {
    const signature = 'data:image/png;base64,AAAA" onerror="alert(1)';
    expect(contractDocument(printed({ signature })).body).not.toContain("AAAA");
  });
});

describe("printing the contract", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("sets the signature on the printed page and prints once its pictures are decoded", async () => {
    vi.useFakeTimers();
    let decoded: () => void = () => {};
    const signatureImage = { src: "", decode: () => new Promise<void>((resolve) => (decoded = resolve)) };
    const logoImage = { src: "", decode: () => Promise.reject(new Error("missing logo")) };
    const written: string[] = [];
    const print = vi.fn();
    const frame = {
      style: {},
      setAttribute: vi.fn(),
      remove: vi.fn(),
      contentDocument: {
        open: vi.fn(),
        write: (html: string) => written.push(html),
        close: vi.fn(),
        querySelector: (selector: string) => (selector === "img.signature" ? signatureImage : null),
        images: [logoImage, signatureImage],
      },
      contentWindow: { focus: vi.fn(), print },
    };
    vi.stubGlobal("document", { createElement: () => frame, body: { appendChild: vi.fn() }, documentElement: {} });
    vi.stubGlobal("getComputedStyle", () => ({ getPropertyValue: () => "" }));
    vi.stubGlobal("window", { setTimeout: globalThis.setTimeout });

    printContract(printed());
    expect(written.join("")).not.toContain("base64,AAAA");
    expect(signatureImage.src).toBe("data:image/png;base64,AAAA");
    await vi.advanceTimersByTimeAsync(0);
    expect(print).not.toHaveBeenCalled();

    decoded();
    await vi.advanceTimersByTimeAsync(0);
    expect(print).toHaveBeenCalledTimes(1);
    expect(frame.remove).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(frame.remove).toHaveBeenCalledTimes(1);
  });
});
