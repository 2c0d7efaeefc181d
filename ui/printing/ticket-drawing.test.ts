import type { PrintItem } from "./print-items";
import { drawPreviewBitmaps } from "./ticket-drawing";
import { installFakeCanvas, RecordingContext } from "./testing/fake-canvas";
import { PREVIEW_BACKGROUND, PREVIEW_STRIP_ROWS } from "./ticket-picture";

const printItem = (checklistLength: number): PrintItem => ({
  id: "t",
  title: "G",
  breadcrumb: [],
  checklist: Array.from({ length: checklistLength }, (_, n) => `E${n}`),
});

describe("drawPreviewBitmaps", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("hands each strip over as a bitmap, nothing read back, each strip after the first after a pause", async () => {
    const ctx = new RecordingContext();
    installFakeCanvas(ctx);
    // 120 lines: 9672 rows, three strips.
    const pauses: (() => void)[] = [];
    const preview = drawPreviewBitmaps(
      printItem(119),
      PREVIEW_BACKGROUND,
      () => new Promise((resolve) => pauses.push(resolve)),
    );
    await Promise.resolve();
    expect(ctx.ops.filter((op) => op[0] === "transferToImageBitmap")).toEqual([
      ["transferToImageBitmap", PREVIEW_STRIP_ROWS],
    ]);
    while (pauses.length > 0 || ctx.ops.filter((op) => op[0] === "transferToImageBitmap").length < 3) {
      pauses.shift()?.();
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    const picture = await preview;
    expect([picture.width, picture.height]).toEqual([640, 9672]);
    expect(picture.strips.map((strip) => strip.height)).toEqual([4096, 4096, 1480]);
    const steps = ctx.ops.filter((op) => op[0] === "translate" || op[0] === "getImageData");
    expect(steps).toEqual([0, 4096, 8192].map((top) => ["translate", 0, -top]));
    // Laid out once; each strip draws only the lines that may reach into it, every line at least once.
    const texts = ctx.ops.flatMap((op) => (op[0] === "fillText" ? [op[1]] : []));
    expect(new Set(texts).size).toBe(120);
    expect(texts.length).toBeLessThan(120 + 3 * 8);
  });

  it("closes the strips it drew when its computation is given up at a pause", async () => {
    const canvas = installFakeCanvas(new RecordingContext()) as unknown as {
      transferToImageBitmap(): { closed: boolean };
    };
    const transfer = canvas.transferToImageBitmap;
    const bitmaps: { closed: boolean }[] = [];
    canvas.transferToImageBitmap = () => {
      const bitmap = transfer();
      bitmaps.push(bitmap);
      return bitmap;
    };
    const given = new DOMException("", "AbortError");
    const preview = drawPreviewBitmaps(printItem(119), PREVIEW_BACKGROUND, () => Promise.reject(given));
    await expect(preview).rejects.toBe(given);
    expect(bitmaps).toEqual([expect.objectContaining({ closed: true })]);
  });
});
