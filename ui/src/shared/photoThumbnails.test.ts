import { afterEach, describe, expect, it, vi } from "vitest";
import { smallCopy } from "./photoThumbnails";

const photo = "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD";

describe("a small copy of a member's photo", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("is none where pictures cannot be drawn, so the photo itself is shown", async () => {
    await expect(smallCopy(photo, 36)).resolves.toBeNull();
  });

  it("is made once per photo and size, and none when the photo cannot be read", async () => {
    const read = vi.fn(async () => {
      throw new Error("not a picture");
    });
    vi.stubGlobal("createImageBitmap", vi.fn());
    vi.stubGlobal("document", {});
    vi.stubGlobal("fetch", read);
    const other = `${photo}x`;
    const [first, again, larger] = [smallCopy(other, 36), smallCopy(other, 36), smallCopy(other, 48)];
    expect(again).toBe(first);
    expect(larger).not.toBe(first);
    await expect(first).resolves.toBeNull();
    expect(read).toHaveBeenCalledTimes(2);
  });
});
