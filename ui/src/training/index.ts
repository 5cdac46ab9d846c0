// What other areas open of training: the plan generator, for the member profile.
export { PlanGeneratorDialog } from "./PlanGeneratorDialog";
export type { PlanGeneratorDialogProps } from "./PlanGeneratorDialog";
