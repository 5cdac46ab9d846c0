// The store's dictionary rows, one file per screen group.
import { inventoryRows } from "./inventory";
import { posRows } from "./pos";
import { salesRows } from "./sales";

export const storeRows: Readonly<Record<string, string>> = {
  ...posRows,
  ...salesRows,
  ...inventoryRows,
};
