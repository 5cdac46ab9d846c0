// What other areas use of messaging: opening chats, sending through the Cloud API, filling
// templates, the composer and today's automatic run.
export { buildChatLink, hasValidPhone, normalizePhone, openWhatsAppChat, type ChatOptions } from "./chat";
export { loadWaConfig, resetWaConfigCache, sendCloudMessage, verifyCloudConnection, type CloudConnection } from "./cloud";
export { fillTemplate, placeholderValues, templatePlaceholders, type PlaceholderValues } from "./placeholders";
export { categoryEmoji, categoryLabel, templateCategories } from "./categories";
export { buildDietSection, buildPlanMessage, type PlanOptions } from "./planMessage";
export { runCloudSend, showLogStopToast, type CloudRunItem, type CloudRunProgress } from "./cloudRun";
export { autoSendTodaysMessages, templateForGroup } from "./autoSend";
export { runExclusive, useAutoRunBusy, autoRunBusy } from "./autoRun";
export { useComposerRequest, type ComposerRequest } from "./composerRequest";
export { MessageComposer, type MessageComposerProps } from "./MessageComposer";
export type { AutoSendResult, LogEntry, MessageLogRow, Template, TodaysBrief, TodaysGroup } from "./types";
