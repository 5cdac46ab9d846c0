// A chart's box. The chart library's own responsive box reads its size in the middle of
// drawing, which makes the browser lay out the whole page there and then (and again for every
// tick label it measures); this box takes its size from the layout the browser does anyway,
// as a resize observer reports it, and draws the chart before that frame is painted.
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { flushSync } from "react-dom";

export interface ChartSize {
  width: number;
  height: number;
}

export function ChartBox({ className, testId, children }: {
  className: string;
  testId?: string;
  children: (size: ChartSize) => ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<ChartSize | null>(null);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const observer = new ResizeObserver((entries) => {
      const { width, height } = entries[entries.length - 1].contentRect;
      const next = { width: Math.floor(width), height: Math.floor(height) };
      flushSync(() => setSize((current) => (current?.width === next.width && current.height === next.height ? current : next)));
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  // Charts run left to right whatever the page's direction.
  return (
    <div ref={box} className={className} dir="ltr" data-testid={testId}>
      {size && size.width > 0 && size.height > 0 ? children(size) : null}
    </div>
  );
}
