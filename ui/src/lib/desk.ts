// What the desktop program offers the page besides commands (the shell's desk actions): it
// prints the page on screen, or a document the page composed, and opens the folder of a file it
// saved. Absent in a browser.

export interface DeskPrint {
  title: string;
  /** A whole HTML document to print instead of the page on screen. */
  html?: string;
  /** The document's tables need A4's width the other way: the whole job prints in landscape. */
  landscape?: boolean;
}

export interface DeskActions {
  print(job: DeskPrint): Promise<{ printed: boolean; file: string | null }>;
  openFolder(path: string): Promise<void>;
}

declare global {
  interface Window {
    __ZARVO_DESK__?: DeskActions;
  }
}

export function deskActions(): DeskActions | undefined {
  return typeof window !== "undefined" ? window.__ZARVO_DESK__ : undefined;
}
