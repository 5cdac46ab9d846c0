// Messaging's dictionary rows, one file per screen group.
import { libraryRows } from "./library";
import { screensRows } from "./screens";

export const messagingRows: Readonly<Record<string, string>> = {
  ...libraryRows,
  ...screensRows,
};
