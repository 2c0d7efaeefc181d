import { gunzipSync } from "node:zlib";
import { setHostTransport, type HostTransport } from "./bridge";
import { BASE64_PIECE, GZIP_PIECE, gzip, print, toBase64 } from "./printing";

/** Whether two byte runs are equal; `toEqual` takes seconds over a megabyte. */
const same = (a: Uint8Array, b: Uint8Array) => Buffer.from(a).equals(Buffer.from(b));

/** Bytes holding every byte value, with runs of white among them as a ticket's rows have. */
function jobOf(length: number): Uint8Array {
  return Uint8Array.from({ length }, (_, i) => (i % 1000 < 700 ? 0 : (i * 131 + 7) % 256));
}

describe("toBase64", () => {
  // Lengths around the pieces' size, where the pieces' texts must join without padding inside,
  // and past the pieces of one task.
  it.each([
    0,
    1,
    2,
    3,
    BASE64_PIECE - 1,
    BASE64_PIECE,
    BASE64_PIECE + 1,
    BASE64_PIECE * 2 + 2,
    BASE64_PIECE * 40 + 1,
  ])("gives the base64 of %i bytes holding every byte value", async (length) => {
    const bytes = Uint8Array.from({ length }, (_, i) => (i * 131 + 7) % 256);
    expect(await toBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });
});

describe("gzip", () => {
  // Lengths around the compressor's pieces, and none.
  it.each([0, 1, GZIP_PIECE - 1, GZIP_PIECE, GZIP_PIECE + 1, GZIP_PIECE * 3 + 5])(
    "gives one gzip member that inflates to the %i bytes",
    async (length) => {
      const bytes = jobOf(length);
      expect(same(gunzipSync(await gzip(bytes)), bytes)).toBe(true);
    },
  );

  it.each([
    ["the compressor's pieces", (length: number) => gzip(jobOf(length)), GZIP_PIECE, 1],
    ["the text's pieces", (length: number) => toBase64(jobOf(length)), BASE64_PIECE, 32],
  ] as const)("hands %s to tasks of their own", async (_, encode, piece, piecesPerTask) => {
    // The engine's scheduler, counting the tasks it is asked for.
    let tasks = 0;
    const scheduler = {
      postTask: (task: () => void) =>
        new Promise<void>((resolve) =>
          setTimeout(() => {
            tasks++;
            task();
            resolve();
          }, 0),
        ),
    };
    Object.assign(globalThis, { scheduler });
    try {
      await encode(piece * piecesPerTask * 4);
      expect(tasks).toBe(3);
    } finally {
      delete (globalThis as { scheduler?: unknown }).scheduler;
    }
  });
});

describe("print", () => {
  afterEach(() => setHostTransport(undefined));

  it("sends the printer and the job compressed, which inflates to exactly its bytes", async () => {
    const calls: [string, Record<string, unknown> | undefined][] = [];
    const transport: HostTransport = {
      invoke: async (name, args) => {
        calls.push([name, args]);
        return null;
      },
      listen: async () => () => {},
      platform: "linux",
    };
    setHostTransport(transport);
    // A 900-line ticket's size: mostly white rows, so the text sent is a small part of it.
    const job = jobOf(5_800_000);
    await print("Receipts", job);
    expect(calls.map(([name, args]) => [name, Object.keys(args ?? {})])).toEqual([
      ["print", ["printer", "dataGzipBase64"]],
    ]);
    const [, args] = calls[0];
    expect(args?.printer).toBe("Receipts");
    const sent = Buffer.from(args?.dataGzipBase64 as string, "base64");
    expect(sent.length).toBeLessThan(job.length / 10);
    expect(same(gunzipSync(sent), job)).toBe(true);
  });
});
