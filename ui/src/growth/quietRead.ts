// A read for a block that shows nothing rather than an error: the growth cards and boxes
// treat a failed read as empty, and say nothing about it.
import { useEffect, useRef, useState } from "react";
import { invokeCommand } from "../lib/commands";

/**
 * The answer of `command` with `args`, read whenever `key` changes while `enabled`. Null until
 * the answer comes; `onFailure` stands in for an answer that never comes. An answer to an
 * earlier key, or to a block that is gone, is dropped.
 */
export function useQuietRead<T>(
  command: string, args: Record<string, unknown>, key: string, onFailure: T | null, enabled = true,
): T | null {
  const [answer, setAnswer] = useState<T | null>(null);
  const latest = useRef({ args, onFailure });
  latest.current = { args, onFailure };
  useEffect(() => {
    if (!enabled) return;
    let live = true;
    setAnswer(null);
    invokeCommand<T>(command, latest.current.args)
      .then((value) => {
        if (live) setAnswer(value ?? latest.current.onFailure);
      })
      .catch(() => {
        if (live) setAnswer(latest.current.onFailure);
      });
    return () => {
      live = false;
    };
  }, [command, key, enabled]);
  return answer;
}
