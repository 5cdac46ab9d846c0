// The store's pages, by page key, each a chunk of its own.
import type { ScreenLoader } from "../frame/lazyScreen";

export const storeScreens: Record<string, ScreenLoader> = {
  pos: () => import("./PosPage").then((module) => module.PosPage),
  sales: () => import("./SalesPage").then((module) => module.SalesPage),
  inventory: () => import("./InventoryPage").then((module) => module.InventoryPage),
};
