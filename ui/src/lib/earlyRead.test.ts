import { describe, expect, it, vi } from "vitest";
import { earlyRead } from "./earlyRead";

describe("earlyRead", () => {
  it("gives the reply sent ahead once, to the same session only", async () => {
    let sent = 0;
    const read = earlyRead((token) => Promise.resolve(`${token}:${++sent}`));
    read.start("a");
    expect(await read.take("a")).toBe("a:1");
    expect(await read.take("a")).toBe("a:2");
    read.start("a");
    // Signed in again meanwhile: the reply for the old session is not used.
    expect(await read.take("b")).toBe("b:4");
    expect(await read.take(null)).toBe("null:5");
  });

  it("keeps a failure for the first read and reads afresh after a drop", async () => {
    const failing = vi.fn((token: string | null) => Promise.reject(new Error(`no ${token}`)));
    const read = earlyRead(failing);
    read.start("a");
    await expect(read.take("a")).rejects.toThrow("no a");
    read.start("a");
    read.drop();
    await expect(read.take("a")).rejects.toThrow("no a");
    expect(failing).toHaveBeenCalledTimes(3);
  });
});
