// Automatic sending through the WhatsApp Cloud API. The back end makes the requests itself, so
// the access token stays in the settings store and never reaches the page: the page only ever
// sees the masked configuration.
import { invokeCommand } from "../lib/commands";
import type { WaConfigView } from "../system/settingsLogic";
import { normalizePhone } from "./chat";

/** What the service answers to a connection test: the number and the business name it belongs to. */
export interface CloudConnection {
  display_phone_number?: string;
  verified_name?: string;
}

let heldConfig: WaConfigView | null = null;

/**
 * The stored configuration without its token, read once per page and held; `force` reads it
 * again. A failed read holds nothing new and fails with the command's worded error.
 */
export async function loadWaConfig(force = false): Promise<WaConfigView> {
  if (heldConfig && !force) return heldConfig;
  const config = await invokeCommand<WaConfigView>("get_wa_config");
  heldConfig = config;
  return config;
}

/** Forgets the held configuration, so that the next `loadWaConfig` reads the stored one. */
export function resetWaConfigCache(): void {
  heldConfig = null;
}

/**
 * Sends `text` to the member's number through the Cloud API; resolves with the service's answer
 * and fails with the text of why it did not go out (settings incomplete, the service's message,
 * "HTTP {status}" or the network's error).
 */
export function sendCloudMessage(phone: string, text: string, countryCode = "20"): Promise<unknown> {
  return invokeCommand("wa_send_message", { to: normalizePhone(phone, countryCode), text });
}

/** Tests the stored connection details against the service. */
export function verifyCloudConnection(): Promise<CloudConnection> {
  return invokeCommand<CloudConnection>("wa_verify_connection");
}
