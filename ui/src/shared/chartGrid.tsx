// The charts' background grid: dashed horizontal lines only.
import { CartesianGrid } from "recharts";

// The grid works out where its vertical lines would go (measuring every axis label) even
// when it draws none; with no vertical lines there is nothing to work out.
const noVerticalLines = () => [];

export function HorizontalGrid() {
  return <CartesianGrid strokeDasharray="3 3" stroke="hsl(var(--border))" vertical={false} verticalCoordinatesGenerator={noVerticalLines} />;
}
