// Today's messages sent in one automatic run: each group's template filled for each of its
// pending members and sent through the Cloud API.
import type { WhatsAppOptions } from "../data/dataLogic";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import type { Package } from "../members/types";
import { openingTemplate } from "./composerLogic";
import { runCloudSend, type CloudRunItem, type CloudRunOptions } from "./cloudRun";
import { fillTemplate, placeholderValues } from "./placeholders";
import type { AutoSendResult, Template, TodaysGroup } from "./types";

/** The group's own template by its (translated) title when it names one, else its category's first. */
export const templateForGroup = (group: Pick<TodaysGroup, "category" | "templateTitle">, templates: readonly Template[]): Template | null =>
  openingTemplate(templates, group.templateTitle ? t(group.templateTitle) : undefined, group.category);

/** The messages of a run, group by group; a group without a template sends nothing. */
export function autoSendItems(
  groups: readonly TodaysGroup[],
  templates: readonly Template[],
  packagesById: ReadonlyMap<string, Package>,
  wa: WhatsAppOptions,
): CloudRunItem[] {
  const items: CloudRunItem[] = [];
  for (const group of groups) {
    const template = templateForGroup(group, templates);
    if (!template) continue;
    for (const member of group.pending) {
      const pkg = member.packageId ? packagesById.get(member.packageId) : undefined;
      items.push({ member, text: fillTemplate(template.body, placeholderValues(member, pkg, wa)), templateTitle: template.title });
    }
  }
  return items;
}

/**
 * Sends every group's pending members their message; a member pending in two groups gets both.
 * The groups' `pending` lists are used as given, so the caller reads the messaged set afresh
 * first, and it holds the window's run slot (`runExclusive`). Fails when the templates can't
 * be read, before anything is sent.
 */
export async function autoSendTodaysMessages(
  groups: readonly TodaysGroup[],
  packagesById: ReadonlyMap<string, Package>,
  wa: WhatsAppOptions,
  options: Pick<CloudRunOptions, "sleep" | "onProgress"> = {},
): Promise<AutoSendResult> {
  const templates = await invokeCommand<Template[]>("get_templates");
  const items = autoSendItems(groups, templates, packagesById, wa);
  return runCloudSend(items, { ...options, countryCode: wa.countryCode });
}
