import { afterEach, describe, expect, it, vi } from "vitest";

const invokeCommand = vi.fn();
vi.mock("../lib/commands", () => ({ invokeCommand: (...args: unknown[]) => invokeCommand(...args) }));

const { loadWaConfig, resetWaConfigCache, sendCloudMessage, verifyCloudConnection } = await import("./cloud");

const stored = { phoneNumberId: "1234", token: "", templateName: "zarvo_message", templateLang: "ar", tokenSet: true, tokenLast4: "wxyz" };

afterEach(() => {
  invokeCommand.mockReset();
  resetWaConfigCache();
});

describe("loadWaConfig", () => {
  it("reads the masked configuration once, again when forced or after a reset", async () => {
    invokeCommand.mockResolvedValue(stored);
    expect(await loadWaConfig()).toEqual(stored);
    await loadWaConfig();
    expect(invokeCommand).toHaveBeenCalledTimes(1);
    await loadWaConfig(true);
    resetWaConfigCache();
    await loadWaConfig();
    expect(invokeCommand.mock.calls).toEqual([["get_wa_config"], ["get_wa_config"], ["get_wa_config"]]);
  });

  it("holds nothing new when a read fails", async () => {
    invokeCommand.mockResolvedValueOnce(stored).mockRejectedValueOnce(new Error("denied")).mockResolvedValueOnce({ ...stored, phoneNumberId: "5678" });
    await loadWaConfig();
    await expect(loadWaConfig(true)).rejects.toThrow("denied");
    expect((await loadWaConfig()).phoneNumberId).toBe("1234");
  });
});

describe("Cloud API calls", () => {
  it("hands the back end the number in international form and the text as written", async () => {
    invokeCommand.mockResolvedValue({ messages: [] });
    await sendCloudMessage("010 1234 5678", "Hi *Omar*\nsee you", "20");
    await sendCloudMessage("0551234567", "x", "966");
    await sendCloudMessage("01012345678", "y");
    expect(invokeCommand.mock.calls).toEqual([
      ["wa_send_message", { to: "201012345678", text: "Hi *Omar*\nsee you" }],
      ["wa_send_message", { to: "966551234567", text: "x" }],
      ["wa_send_message", { to: "201012345678", text: "y" }],
    ]);
  });

  it("passes the back end's failure text on as it came", async () => {
    invokeCommand.mockRejectedValue(new Error("Auto WhatsApp settings are incomplete"));
    await expect(sendCloudMessage("01012345678", "x")).rejects.toThrow("Auto WhatsApp settings are incomplete");
    invokeCommand.mockReset().mockResolvedValue({ display_phone_number: "+20 100", verified_name: "Iron Hall" });
    expect(await verifyCloudConnection()).toEqual({ display_phone_number: "+20 100", verified_name: "Iron Hall" });
    expect(invokeCommand).toHaveBeenCalledWith("wa_verify_connection");
  });
});
