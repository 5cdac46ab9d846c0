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
    expect(title).toBe("Omar <b>Said</b> contract 2025-06-01");
    expect(body).toContain("<h1>Subscription contract — Iron &amp; Steel</h1>");
    expect(body).toContain("Jun 1, 2025 • 06:05 PM");
    expect(body).toContain("<td>Name</td><td>Omar &lt;b&gt;Said&lt;/b&gt;</td>");
    expect(body).toContain("<td>Package</td><td>Custom subscription</td>");
    expect(body).toContain('<td>Membership code</td><td><span dir="ltr" class="num">—</span></td>');
    expect(body).toContain('<div class="terms" dir="auto">1. &lt;Rule&gt; one\n2. Rule two</div>');
    expect(body).toContain("I, the undersigned, confirm that I have read and agree to the terms.");
    expect(body).toContain('<img class="signature" src="data:image/png;base64,AAAA" alt="">');
    expect(css).toContain(":root{--brand:#123456;}");
  });

  it("names the package and the card code when the member has them", () => {
    const { body } = contractDocument(printed({ packageName: "Gold", member: { ...printed().member, qrCode: "ZV-0042" } }));
    expect(body).toContain("<td>Package</td><td>Gold</td>");
    expect(body).toContain(">ZV-0042</span></td>");
  });

  it.each([
    { scene: "a drawn PNG", signature: "data:image/png;base64,iVBORw0KGgo+/A==", kept: true },
    { scene: "an image of another kind", signature: "data:image/jpeg;base64,/9j/4AAQ", kept: true },
    { scene: "an address that would close the attribute", signature: 'data:image/png;base64,AAAA" onerror="alert(1)', kept: false },
    { scene: "markup after the picture", signature: "data:image/png;base64,AAAA><script>alert(1)</script>", kept: false },
    { scene: "a page instead of a picture", signature: "data:text/html;base64,PHNjcmlwdD4=", kept: false },
    { scene: "an outside address", signature: "https://example.com/sign.png", kept: false },
  ])("prints $scene as the signature: $kept", ({ signature, kept }) => {
    const { body } = contractDocument(printed({ signature }));
    const image = /<img class="signature"[^>]*>/.exec(body)?.[0];
    expect(image).toBe(kept ? `<img class="signature" src="${signature}" alt="">` : '<img class="signature" alt="">');
  });
});

describe("printing the contract", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("hands the whole contract, signature and all, to the desktop program", () => {
    const print = vi.fn(() => Promise.resolve({ printed: true, file: null }));
    vi.stubGlobal("window", { __ZARVO_DESK__: { print, openFolder: vi.fn() } });
    // The page's body takes the printing sign while the program prints.
    vi.stubGlobal("document", { documentElement: {}, createElement: () => ({ setAttribute: vi.fn(), remove: vi.fn() }), body: { appendChild: vi.fn() } });
    vi.stubGlobal("getComputedStyle", () => ({ getPropertyValue: () => "" }));

    printContract(printed());
    expect(print).toHaveBeenCalledTimes(1);
    const [job] = print.mock.calls[0] as unknown as [{ title: string; html: string }];
    expect(job.title).toBe("Omar <b>Said</b> contract 2025-06-01");
    expect(job.html).toContain("<title>Omar &lt;b&gt;Said&lt;/b&gt; contract 2025-06-01</title>");
    expect(job.html).toContain('<img class="signature" src="data:image/png;base64,AAAA" alt="">');
    expect(job.html).toContain("Member details");
  });
});
