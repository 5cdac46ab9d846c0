import { describe, expect, it } from "vitest";
import { byId, cardFee, currencyOf, emptiedOnFailure, keptOnFailure, membersReadArgs, whatsAppOptions } from "./dataLogic";

describe("data provider values", () => {
  it("takes a default only for an absent or empty setting", () => {
    const wa = whatsAppOptions({ country_code: "", referral_reward_days: "0", zarvo_phone: "0100" });
    expect(wa.countryCode).toBe("20");
    expect(wa.mode).toBe("app");
    expect(wa.referralDays).toBe("0");
    expect(wa.zarvoName).toBe("Kestrum");
    expect(wa.zarvoPhone).toBe("0100");
    expect(currencyOf({ currency: "" })).toBe("ج.م");
    expect(currencyOf({ currency: "USD" })).toBe("USD");
  });

  it("reads the card fee as a number, 0 when unset", () => {
    expect(cardFee({})).toBe(0);
    expect(cardFee({ qr_card_fee: "" })).toBe(0);
    expect(cardFee({ qr_card_fee: "50" })).toBe(50);
    expect(cardFee({ qr_card_fee: "abc" })).toBe(0);
  });

  it("lets the later record win when two share an id", () => {
    const map = byId([
      { id: "a", n: 1 },
      { id: "b", n: 2 },
      { id: "a", n: 3 },
    ]);
    expect(map.size).toBe(2);
    expect(map.get("a")?.n).toBe(3);
  });

  it("keeps a list whose full reload failed, and empties the members when their own read fails", async () => {
    const [ok, failed] = await Promise.allSettled([Promise.resolve(["new"]), Promise.reject(new Error("db"))]);
    expect(keptOnFailure(ok, ["old"])).toEqual(["new"]);
    expect(keptOnFailure(failed as PromiseSettledResult<string[]>, ["old"])).toEqual(["old"]);
    expect(emptiedOnFailure(ok)).toEqual(["new"]);
    expect(emptiedOnFailure(failed as PromiseSettledResult<string[]>)).toEqual([]);
  });

  it("asks for the members without their photos", () => {
    expect(membersReadArgs).toEqual({ withPhotos: false });
  });
});
