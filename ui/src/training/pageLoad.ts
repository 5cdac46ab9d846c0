// What both of training's list pages do with their lists: read them while the page is open,
// and delete a row then read again.
import { useCallback, useEffect, useRef } from "react";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { toast } from "../shared/toast";

/**
 * Runs `read` when the page opens and on every call of the returned reload. `read` is told
 * whether the page is still open, so an answer to a page that has gone away is dropped.
 */
export function usePageLoad(read: (open: () => boolean) => Promise<void>): () => Promise<void> {
  const open = useRef(true);
  const latest = useRef(read);
  latest.current = read;
  const reload = useCallback(() => latest.current(() => open.current), []);
  useEffect(() => {
    open.current = true;
    void reload();
    return () => {
      open.current = false;
    };
  }, [reload]);
  return reload;
}

/** Deletes one row; a refusal is told in a toast. The list is read again either way. */
export async function deleteThenReload(command: string, id: string, reload: () => Promise<void>): Promise<void> {
  try {
    await invokeCommand(command, { id });
  } catch (failure) {
    toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
  }
  await reload();
}
