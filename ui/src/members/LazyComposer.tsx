// The message composer as the members screens hold it: its chunk (templates, placeholders,
// the Cloud API sender) is fetched the first time a screen asks for it, not with the screen.
import { lazy, Suspense } from "react";
import type { MessageComposerProps } from "../messaging/MessageComposer";

const MessageComposer = lazy(() =>
  import("../messaging/MessageComposer").then((module) => ({ default: module.MessageComposer })),
);

/** Mounted only while open; `props` as `useComposerRequest` gives them. */
export function LazyComposer(props: MessageComposerProps) {
  if (!props.open) return null;
  return (
    <Suspense fallback={null}>
      <MessageComposer {...props} />
    </Suspense>
  );
}
