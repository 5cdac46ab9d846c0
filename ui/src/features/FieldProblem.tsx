// Why a value typed in a form cannot be saved, said under the field in the command's own words,
// so that a save button kept grey always shows its reason.
import type { ReactNode } from "react";

export function FieldProblem({ testId, children }: { testId?: string; children: ReactNode }) {
  return (
    <p role="alert" className="text-sm font-medium text-destructive" data-testid={testId}>
      {children}
    </p>
  );
}
