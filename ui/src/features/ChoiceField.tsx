// A labelled row of choices across the dialog's width, as the rental and sale dialogs ask them.
import { SegmentedControl, type SegmentOption } from "../shared/components";

export function ChoiceField({
  label, value, onChange, options,
}: { label: string; value: string; onChange: (value: string) => void; options: SegmentOption[] }) {
  return (
    <div className="grid content-start gap-1.5">
      <span className="text-sm font-medium">{label}</span>
      <SegmentedControl className="flex w-full" value={value} onChange={onChange} options={options} />
    </div>
  );
}
