// A screen's list of one period, read through one command.
import { useCallback, useEffect, useRef, useState } from "react";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import type { Period } from "./format";
import { toast } from "./toast";

/**
 * Reads `command` for the period, again whenever the period changes and on `reload`. Only the
 * newest read may fill the list: an older answer arriving late would show another period, and
 * an answer to a page that is gone is dropped. `loaded` turns true with the first answer, so an
 * empty text is never claimed before the list is known. A failed read is told in a toast and
 * keeps the list shown.
 */
export function usePeriodRead<Row>(command: string, period: Period, arrange: (rows: Row[]) => Row[] = (rows) => rows) {
  const [rows, setRows] = useState<Row[]>([]);
  const [loaded, setLoaded] = useState(false);
  const readCount = useRef(0);
  const arrangeLatest = useRef(arrange);
  arrangeLatest.current = arrange;
  const { from, to } = period;

  const reload = useCallback(async () => {
    const read = ++readCount.current;
    try {
      const listed = await invokeCommand<Row[]>(command, { from, to });
      if (read === readCount.current) {
        setRows(arrangeLatest.current(listed));
        setLoaded(true);
      }
    } catch (failure) {
      if (read === readCount.current) toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    }
  }, [command, from, to]);

  useEffect(() => {
    void reload();
    return () => {
      readCount.current++;
    };
  }, [reload]);

  return { rows, loaded, reload };
}
