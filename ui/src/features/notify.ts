// How the club-feature screens report a refused command: the refusal's own words.
import { failureText } from "../lib/commands";
import { t } from "../lib/i18n";
import { toast } from "../shared/toast";

export function showFailure(failure: unknown): void {
  toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
}
