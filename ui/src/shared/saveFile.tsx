// Hands a file the page made to the user, and says where it went. The page starts a download;
// in the desktop window the program saves it without asking and, once it is on disk, tells the
// page the name it took (another file may have had it) and the folder, which the message names
// with a button that opens that folder. A browser keeps where it saves to itself, so there the
// message names the file alone.
import { deskActions, type DeskActions } from "../lib/desk";
import { t } from "../lib/i18n";
import { Sentence } from "./Sentence";
import { toast, type ToastProps } from "./toast";
import { ToastAction } from "./ToastHost";
import { buttonVariants } from "./ui/button";

export type DownloadOutcome =
  | { suggested: string; ok: true; name: string; folder: string; path: string }
  | { suggested: string; ok: false; error: string };

type DeskFiles = Pick<DeskActions, "openFolder">;

const text = (value: unknown): value is string => typeof value === "string";

/** The program's word on one download, or null for an event that is not one. */
export function readDownloadDetail(detail: unknown): DownloadOutcome | null {
  if (typeof detail !== "object" || detail === null) return null;
  const word = detail as Record<string, unknown>;
  if (!text(word.suggested)) return null;
  if (word.ok === true && text(word.name) && text(word.folder) && text(word.path)) {
    return { suggested: word.suggested, ok: true, name: word.name, folder: word.folder, path: word.path };
  }
  if (word.ok === false) return { suggested: word.suggested, ok: false, error: text(word.error) ? word.error : "" };
  return null;
}

interface Waiting {
  suggested: string;
  settle: (outcome: DownloadOutcome | null) => void;
}

/**
 * The downloads the program has not spoken of yet, oldest first. The program names each by the
 * name the page suggested; two saves of one name (the same list exported twice) are told apart
 * by their order.
 */
export class DownloadWatch {
  private readonly waiting: Waiting[] = [];

  /** The program's word on a download started under `suggested`; null once `giveUp` is called first. */
  expect(suggested: string): { outcome: Promise<DownloadOutcome | null>; giveUp: () => void } {
    let entry!: Waiting;
    const outcome = new Promise<DownloadOutcome | null>((settle) => {
      entry = { suggested, settle };
    });
    this.waiting.push(entry);
    const giveUp = () => this.settle(entry, null);
    return { outcome, giveUp };
  }

  /** Takes an event's detail; true when it settled a download that was waiting for it. */
  hear(detail: unknown): boolean {
    const outcome = readDownloadDetail(detail);
    if (!outcome) return false;
    const entry = this.waiting.find((waiting) => waiting.suggested === outcome.suggested);
    if (!entry) return false;
    this.settle(entry, outcome);
    return true;
  }

  get pending(): number {
    return this.waiting.length;
  }

  private settle(entry: Waiting, outcome: DownloadOutcome | null): void {
    const at = this.waiting.indexOf(entry);
    if (at < 0) return;
    this.waiting.splice(at, 1);
    entry.settle(outcome);
  }
}

// A save of a few megabytes takes the program well under a second. A program that never speaks
// (an older one) still gets a message, without the folder it cannot tell.
export const programSilenceMs = 30_000;
const objectUrlLifetimeMs = 60_000;

export const downloadEventName = "zarvo-download";

let deskWatch: DownloadWatch | null = null;

function watchDesk(): DownloadWatch {
  if (!deskWatch) {
    const watch = new DownloadWatch();
    window.addEventListener(downloadEventName, (event) => watch.hear((event as CustomEvent<unknown>).detail));
    deskWatch = watch;
  }
  return deskWatch;
}

const quoted = (name: string) => <bdi>{name}</bdi>;

/** What the message says once the download has ended, or has been started in a browser. */
export function savedMessage(outcome: DownloadOutcome | { browser: string }, desk: DeskFiles | null, note?: string): ToastProps {
  if ("browser" in outcome) {
    return {
      "data-testid": "file-saved",
      title: <span data-testid="file-saved-text"><Sentence text={t("اتحفظ «{name}» في التنزيلات")} pieces={{ name: quoted(outcome.browser) }} /></span>,
      description: note,
    };
  }
  if (!outcome.ok) {
    return {
      "data-testid": "file-save-failed",
      variant: "destructive",
      title: <span data-testid="file-saved-text"><Sentence text={t("تعذر حفظ «{name}»")} pieces={{ name: quoted(outcome.suggested) }} /></span>,
      description: outcome.error || undefined,
    };
  }
  const path = outcome.path;
  return {
    "data-testid": "file-saved",
    title: (
      <span data-testid="file-saved-text">
        <Sentence
          text={t("اتحفظ «{name}» في {folder}")}
          // A folder is a path written left to right, whatever the sentence around it.
          pieces={{ name: quoted(outcome.name), folder: <bdi dir="ltr">{outcome.folder}</bdi> }}
        />
      </span>
    ),
    description: note,
    action: desk ? (
      <ToastAction
        altText={t("افتح الفولدر")}
        data-testid="file-saved-open-folder"
        className={buttonVariants({ variant: "outline", size: "sm" })}
        onClick={() => void openFolder(desk, path)}
      >
        {t("افتح الفولدر")}
      </ToastAction>
    ) : undefined,
  };
}

async function openFolder(desk: DeskFiles, path: string): Promise<void> {
  try {
    await desk.openFolder(path);
  } catch (failure) {
    toast({
      "data-testid": "open-folder-failed",
      variant: "destructive",
      title: t("تعذر فتح الفولدر"),
      description: failure instanceof Error ? failure.message : String(failure ?? ""),
    });
  }
}

function startDownload(data: Blob, fileName: string): void {
  const url = URL.createObjectURL(data);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The web view reads the file through this address while it saves it; a slow disk or a
  // save dialog left open can take a while, so the address stays valid for a minute.
  window.setTimeout(() => URL.revokeObjectURL(url), objectUrlLifetimeMs);
}

/**
 * Downloads `data` as `fileName` and tells the user where it went. `note` says what the file is,
 * under the message, where the screen has more to say than the file's name.
 */
export function saveFile(data: Blob, fileName: string, note?: string): void {
  const desk = deskActions() ?? null;
  if (!desk) {
    startDownload(data, fileName);
    toast(savedMessage({ browser: fileName }, null, note));
    return;
  }
  // Listening starts before the download does, so the program's word cannot come first.
  const { outcome, giveUp } = watchDesk().expect(fileName);
  startDownload(data, fileName);
  const silence = window.setTimeout(giveUp, programSilenceMs);
  void outcome.then((word) => {
    window.clearTimeout(silence);
    toast(savedMessage(word ?? { browser: fileName }, desk, note));
  });
}
