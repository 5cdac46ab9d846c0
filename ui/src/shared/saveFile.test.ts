import { isValidElement, type ReactElement, type ReactNode } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyLanguage, type Language } from "../lib/i18n";
import { DownloadWatch, programSilenceMs, readDownloadDetail, saveFile, type DownloadOutcome } from "./saveFile";
import type { ToastProps } from "./toast";

const posted = vi.hoisted(() => [] as ToastProps[]);
vi.mock("./toast", async (original) => ({
  ...(await original<typeof import("./toast")>()),
  toast: (props: ToastProps) => {
    posted.push(props);
    return { id: String(posted.length), dismiss: () => undefined, update: () => undefined };
  },
}));

/** A message's words as they read on screen. */
const entities: Record<string, string> = { "&amp;": "&", "&quot;": '"', "&#x27;": "'", "&lt;": "<", "&gt;": ">" };
const words = (node: unknown): string =>
  renderToStaticMarkup(node as ReactElement).replace(/<[^>]+>/g, "").replace(/&[#\w]+;/g, (entity) => entities[entity] ?? entity);

const saved = (suggested: string, name: string): DownloadOutcome => ({
  suggested, ok: true, name, folder: "/home/desk/Downloads", path: `/home/desk/Downloads/${name}`,
});

describe("the program's word on a download", () => {
  it.each<[string, unknown, DownloadOutcome | null]>([
    ["a saved file", saved("a.xlsx", "a (2).xlsx"), saved("a.xlsx", "a (2).xlsx")],
    ["a failure", { suggested: "a.xlsx", ok: false, error: "Disk full" }, { suggested: "a.xlsx", ok: false, error: "Disk full" }],
    ["a failure without its reason", { suggested: "a.xlsx", ok: false }, { suggested: "a.xlsx", ok: false, error: "" }],
    ["no detail", null, null],
    ["a text", "a.xlsx", null],
    ["no suggested name", { ok: true, name: "a", folder: "/", path: "/a" }, null],
    ["a saved file without its path", { suggested: "a.xlsx", ok: true, name: "a.xlsx", folder: "/" }, null],
    ["ok as a text", { suggested: "a.xlsx", ok: "true", name: "a.xlsx", folder: "/", path: "/a.xlsx" }, null],
  ])("reads %s", (_case, detail, outcome) => {
    expect(readDownloadDetail(detail)).toEqual(outcome);
  });

  it("settles the downloads of one name in the order they were started, and no other", async () => {
    const watch = new DownloadWatch();
    const first = watch.expect("members.xlsx");
    const card = watch.expect("card-100.png");
    const second = watch.expect("members.xlsx");

    expect(watch.hear(saved("report.xlsx", "report.xlsx"))).toBe(false);
    expect(watch.hear({ suggested: "members.xlsx" })).toBe(false);
    expect(watch.pending).toBe(3);

    expect(watch.hear(saved("members.xlsx", "members.xlsx"))).toBe(true);
    expect(watch.hear({ suggested: "members.xlsx", ok: false, error: "Disk full" })).toBe(true);
    await expect(first.outcome).resolves.toEqual(saved("members.xlsx", "members.xlsx"));
    await expect(second.outcome).resolves.toEqual({ suggested: "members.xlsx", ok: false, error: "Disk full" });

    // Given up on, a download takes no later word, which is left for none.
    card.giveUp();
    await expect(card.outcome).resolves.toBeNull();
    expect(watch.hear(saved("card-100.png", "card-100.png"))).toBe(false);
    expect(watch.pending).toBe(0);
  });
});

describe("saveFile", () => {
  // The page listens once for its life, so the listener outlives each test's window.
  const listeners: Array<(event: Event) => void> = [];
  const links: Array<{ href: string; download: string; click: () => void; remove: () => void }> = [];
  let desk: { openFolder: ReturnType<typeof vi.fn> } | undefined;

  const announce = (detail: unknown) => listeners.forEach((listener) => listener(new CustomEvent("zarvo-download", { detail })));
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

  beforeEach(() => {
    posted.length = 0;
    links.length = 0;
    desk = undefined;
    vi.stubGlobal("document", {
      createElement: () => {
        const link = { href: "", download: "", click: vi.fn(), remove: vi.fn() };
        links.push(link);
        return link;
      },
      body: { appendChild: vi.fn() },
      documentElement: {},
    });
    vi.stubGlobal("window", {
      get __ZARVO_DESK__() {
        return desk;
      },
      addEventListener: (name: string, listener: (event: Event) => void) => {
        if (name === "zarvo-download") listeners.push(listener);
      },
      setTimeout: (run: () => void, ms: number) => setTimeout(run, ms),
      clearTimeout: (id: ReturnType<typeof setTimeout>) => clearTimeout(id),
    });
    vi.spyOn(URL, "createObjectURL").mockReturnValue("blob:file");
    vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    applyLanguage("en");
  });

  it.each<[Language, string]>([
    ["en", "Saved “members-2026-12-17.xlsx” in Downloads"],
    ["ar", "اتحفظ «members-2026-12-17.xlsx» في التنزيلات"],
  ])("in a browser names the file at once, with no folder to open (%s)", (language, message) => {
    applyLanguage(language);
    saveFile(new Blob(["x"]), "members-2026-12-17.xlsx");
    expect(links.map((link) => link.download)).toEqual(["members-2026-12-17.xlsx"]);
    expect(posted).toHaveLength(1);
    expect(words(posted[0].title)).toBe(message);
    expect(posted[0]["data-testid"]).toBe("file-saved");
    expect(posted[0].action).toBeUndefined();
  });

  it("in the desktop waits for the program, names where the file went and opens its folder", async () => {
    desk = { openFolder: vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error("No file manager")) };
    saveFile(new Blob(["x"]), "members.xlsx");
    saveFile(new Blob(["y"]), "members.xlsx", "Excel file exported with images");
    expect(links).toHaveLength(2);
    await settled();
    expect(posted).toEqual([]);

    announce(saved("members.xlsx", "members.xlsx"));
    announce({ suggested: "members.xlsx", ok: false, error: "Disk full" });
    await settled();
    expect(posted.map((message) => [message["data-testid"], words(message.title), message.description])).toEqual([
      ["file-saved", "Saved “members.xlsx” in /home/desk/Downloads", undefined],
      ["file-save-failed", "Couldn't save “members.xlsx”", "Disk full"],
    ]);
    expect(posted[1].variant).toBe("destructive");
    expect(posted[1].action).toBeUndefined();

    const open = posted[0].action;
    if (!isValidElement<{ onClick: () => void; "data-testid": string; children: ReactNode }>(open)) throw new Error("no button");
    expect(open.props["data-testid"]).toBe("file-saved-open-folder");
    expect(open.props.children).toBe("Open folder");
    open.props.onClick();
    expect(desk.openFolder).toHaveBeenCalledWith("/home/desk/Downloads/members.xlsx");
    open.props.onClick();
    await settled();
    expect(posted.slice(2).map((message) => [message.variant, message.title, message.description])).toEqual([
      ["destructive", "Couldn't open the folder", "No file manager"],
    ]);
  });

  it("in the desktop names the file anyway when the program never speaks", async () => {
    vi.useFakeTimers();
    desk = { openFolder: vi.fn() };
    saveFile(new Blob(["x"]), "card-100.png");
    await vi.advanceTimersByTimeAsync(programSilenceMs - 1);
    expect(posted).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(posted.map((message) => words(message.title))).toEqual(["Saved “card-100.png” in Downloads"]);
    // A word that comes after is no second message.
    announce(saved("card-100.png", "card-100.png"));
    await vi.advanceTimersByTimeAsync(0);
    expect(posted).toHaveLength(1);
  });
});
