// A translated sentence whose placeholders are filled with styled pieces (a bold number, a
// date): each language keeps its own word order, and the pieces land where it puts them.
// The caller translates the text first (`t` without values keeps the placeholders).
import { Fragment, type ReactNode } from "react";

const placeholder = /\{([A-Za-z0-9_]+)\}/g;

/** The sentence's text around its pieces; a placeholder without a piece stays as written. */
export function sentenceParts(text: string, pieces: Readonly<Record<string, ReactNode>>): ReactNode[] {
  const parts: ReactNode[] = [];
  let from = 0;
  for (const match of text.matchAll(placeholder)) {
    const at = match.index ?? 0;
    if (at > from) parts.push(text.slice(from, at));
    const name = match[1];
    parts.push(Object.prototype.hasOwnProperty.call(pieces, name) ? <Fragment key={`${name}-${at}`}>{pieces[name]}</Fragment> : match[0]);
    from = at + match[0].length;
  }
  if (from < text.length) parts.push(text.slice(from));
  return parts;
}

export function Sentence({ text, pieces }: { text: string; pieces: Readonly<Record<string, ReactNode>> }) {
  return <>{sentenceParts(text, pieces)}</>;
}
