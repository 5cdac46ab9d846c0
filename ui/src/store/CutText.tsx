// A name or a note cut to fit its cell. It takes the direction of its own script, so a Latin
// name in an Arabic table (or the other way round) is cut at its end, never at its start; on
// one line it still lines up with the table's other cells.

export function CutText({ text, lines = 1, className = "" }: { text: string; lines?: 1 | 2; className?: string }) {
  // Joined as written, not merged: a class merger reads text-match-parent as a colour and would
  // drop it beside text-muted-foreground. Two lines are as wide as their text and set at the
  // cell's start rather than aligned to it: the browser drops the ellipsis of a clamped line
  // aligned against its own direction.
  const cut = lines === 2 ? "line-clamp-2 w-fit max-w-full break-words text-start" : "truncate text-match-parent";
  return (
    <div dir="auto" className={`${cut} ${className}`}>
      {text}
    </div>
  );
}
