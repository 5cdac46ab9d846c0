// One page-wide notification store. At most one notification is kept: a new
// one replaces the one on screen.
import { useEffect, useState, type ReactElement, type ReactNode } from "react";

export interface ToastRecord {
  id: string;
  title?: ReactNode;
  description?: ReactNode;
  variant?: "default" | "destructive";
  action?: ReactElement;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  [extra: string]: unknown;
}

export type ToastProps = Omit<ToastRecord, "id">;

interface State {
  toasts: ToastRecord[];
}

type Action =
  | { type: "ADD_TOAST"; toast: ToastRecord }
  | { type: "UPDATE_TOAST"; toast: Partial<ToastRecord> & { id: string } }
  | { type: "DISMISS_TOAST"; toastId?: string }
  | { type: "REMOVE_TOAST"; toastId?: string };

const TOAST_LIMIT = 1;
// A closed record lingers this long (or until a newer one displaces it).
const TOAST_REMOVE_DELAY = 1_000_000;

let count = 0;
function nextId(): string {
  count = (count + 1) % Number.MAX_SAFE_INTEGER;
  return String(count);
}

const removalQueue = new Map<string, ReturnType<typeof setTimeout>>();

function queueRemoval(toastId: string): void {
  if (removalQueue.has(toastId)) return;
  const timer = setTimeout(() => {
    removalQueue.delete(toastId);
    dispatch({ type: "REMOVE_TOAST", toastId });
  }, TOAST_REMOVE_DELAY);
  removalQueue.set(toastId, timer);
}

export function reducer(state: State, action: Action): State {
  switch (action.type) {
    case "ADD_TOAST":
      return { toasts: [action.toast, ...state.toasts].slice(0, TOAST_LIMIT) };
    case "UPDATE_TOAST":
      return {
        toasts: state.toasts.map((t) => (t.id === action.toast.id ? { ...t, ...action.toast } : t)),
      };
    case "DISMISS_TOAST": {
      const { toastId } = action;
      if (toastId) queueRemoval(toastId);
      else state.toasts.forEach((t) => queueRemoval(t.id));
      return {
        toasts: state.toasts.map((t) =>
          toastId === undefined || t.id === toastId ? { ...t, open: false } : t,
        ),
      };
    }
    case "REMOVE_TOAST":
      if (action.toastId === undefined) return { toasts: [] };
      return { toasts: state.toasts.filter((t) => t.id !== action.toastId) };
  }
}

const subscribers: Array<(state: State) => void> = [];
let memoryState: State = { toasts: [] };

function dispatch(action: Action): void {
  memoryState = reducer(memoryState, action);
  subscribers.forEach((subscriber) => subscriber(memoryState));
}

export function toast(props: ToastProps) {
  const id = nextId();
  const update = (next: ToastProps) => dispatch({ type: "UPDATE_TOAST", toast: { ...next, id } });
  const close = () => dispatch({ type: "DISMISS_TOAST", toastId: id });
  dispatch({
    type: "ADD_TOAST",
    toast: {
      ...props,
      id,
      open: true,
      onOpenChange: (open: boolean) => {
        if (!open) close();
      },
    },
  });
  return { id, dismiss: close, update };
}

export function dismiss(toastId?: string): void {
  dispatch({ type: "DISMISS_TOAST", toastId });
}

export function useToastStore() {
  const [state, setState] = useState<State>(memoryState);
  useEffect(() => {
    subscribers.push(setState);
    return () => {
      const index = subscribers.indexOf(setState);
      if (index > -1) subscribers.splice(index, 1);
    };
  }, []);
  return { ...state, toast, dismiss };
}
