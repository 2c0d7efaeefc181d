import { toBase64 } from "./printing";

describe("toBase64", () => {
  // Lengths around the pieces' size, where the pieces' texts must join without padding inside.
  it.each([0, 1, 2, 3, 3 * 8192 - 1, 3 * 8192, 3 * 8192 + 1, 3 * 8192 * 2 + 2])(
    "gives the base64 of %i bytes holding every byte value",
    (length) => {
      const bytes = Uint8Array.from({ length }, (_, i) => (i * 131 + 7) % 256);
      expect(toBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
    },
  );
});
