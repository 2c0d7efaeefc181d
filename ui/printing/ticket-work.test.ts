import { EscPosEncoder } from "./escpos-encoder";
import type { PrintItem } from "./print-items";
import type { TicketReply } from "./ticket-messages";
import { jobBytes, TicketWork } from "./ticket-work";
import { TokenDrawer, type TokenStrip } from "./testing/in-process-worker";

const ticket = (title: string): PrintItem => ({ id: title, title, checklist: [], breadcrumb: [] });
const text = (bytes: ArrayBuffer | Uint8Array) => new TextDecoder().decode(bytes);
const HEAD = new EscPosEncoder().initialize().encode();

/** The work with its replies recorded and its pauses held until the test runs them. */
function setUp() {
  const drawer = new TokenDrawer();
  const replies: { reply: TicketReply<TokenStrip>; transfer: readonly unknown[] }[] = [];
  let pauses: (() => void)[] = [];
  const work = new TicketWork<TokenStrip>(
    drawer,
    (reply, transfer) => replies.push({ reply, transfer }),
    () => new Promise((resolve) => pauses.push(resolve)),
  );
  /** Runs the held pauses, and those they lead to, until none is left. */
  const runAll = async () => {
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (pauses.length === 0) return;
      for (const pause of pauses.splice(0)) pause();
    }
  };
  /** Runs the pauses held once the work has come to rest, once. */
  const runOnce = async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
    for (const pause of pauses.splice(0)) pause();
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  const kinds = () => replies.map(({ reply }) => `${reply.type}:${reply.computation}`);
  return { drawer, replies, work, runAll, runOnce, kinds, dropPauses: () => (pauses = []) };
}

describe("jobBytes", () => {
  it("puts the printer's set-up before the tickets' parts, in order", () => {
    const job = jobBytes([Uint8Array.of(1, 2), Uint8Array.of(), Uint8Array.of(3)]);
    expect([...job]).toEqual([...HEAD, 1, 2, 3]);
    expect([...HEAD]).toEqual([0x1b, 0x40, 0x1c, 0x2e, 0x1b, 0x4d, 0x00, 0x0a, 0x0d]);
  });
});

describe("TicketWork", () => {
  it("draws every preview first, each carried over with its strips, then the print, and answers the job", async () => {
    const { drawer, replies, work, runAll, kinds } = setUp();
    work.receive({
      type: "open",
      computation: 1,
      printItems: [ticket("A"), ticket("B")],
      previewBackground: "#adb5bd",
    });
    // Asked for before the print is drawn: answered once it is.
    work.receive({ type: "job", computation: 1 });
    await runAll();
    expect(kinds()).toEqual(["preview:1", "preview:1", "previews-done:1", "job:1"]);
    const [a, b] = replies;
    expect(a.reply).toMatchObject({ index: 0, height: 152, width: 640 });
    expect(b.reply).toMatchObject({ index: 1 });
    expect(a.transfer).toEqual(a.reply.type === "preview" ? a.reply.strips : null);
    expect(drawer.previews.map(([item, background]) => [item.title, background])).toEqual([
      ["A", "#adb5bd"],
      ["B", "#adb5bd"],
    ]);
    const job = replies[3];
    if (job.reply.type !== "job") throw new Error("no job");
    expect(job.transfer).toEqual([job.reply.bytes]);
    expect(text(job.reply.bytes)).toBe(text(HEAD) + "AB");

    // Asked again, for a print tried again: the same bytes, drawn once.
    work.receive({ type: "job", computation: 1 });
    await runAll();
    const again = replies[4].reply;
    expect(again.type === "job" && text(again.bytes)).toBe(text(HEAD) + "AB");
    expect(drawer.prints.map((item) => item.title)).toEqual(["A", "B"]);
  });

  it("draws no preview for tickets opened without a background", async () => {
    const { drawer, work, runAll, kinds } = setUp();
    work.receive({ type: "open", computation: 4, printItems: [ticket("A")], previewBackground: null });
    work.receive({ type: "job", computation: 4 });
    await runAll();
    expect(kinds()).toEqual(["job:4"]);
    expect(drawer.previews).toEqual([]);
  });

  it.each([
    ["a newer list", { type: "open", computation: 2, printItems: [ticket("C")], previewBackground: "white" }],
    ["a close", { type: "close", computation: 1 }],
  ] as const)(
    "stops drawing at its next pause when %s overtakes it, and answers for it no more",
    async (_, next) => {
      const { drawer, work, runAll, runOnce, kinds } = setUp();
      work.receive({
        type: "open",
        computation: 1,
        printItems: [ticket("A"), ticket("B")],
        previewBackground: "white",
      });
      await runOnce();
      expect(drawer.previews.map(([item]) => item.title)).toEqual(["A"]);
      work.receive(next);
      work.receive({ type: "job", computation: 1 });
      await runAll();
      // B is never drawn, neither as preview nor as print.
      expect(drawer.previews.map(([item]) => item.title)).toEqual(next.type === "open" ? ["A", "C"] : ["A"]);
      expect(drawer.prints.map((item) => item.title)).toEqual(next.type === "open" ? ["C"] : []);
      expect(kinds().filter((kind) => kind.endsWith(":1"))).toEqual(["preview:1", "job-failed:1"]);
    },
  );

  // Held at the first ticket, pauses are left before the next one, where an abort would bite.
  it.each([
    { held: "A", position: "first" },
    { held: "B", position: "last" },
  ])(
    "draws a print asked for to its end when a newer list comes while its $position ticket is drawn, then draws the newer list",
    async ({ held }) => {
      const { drawer, replies, work, runAll, kinds } = setUp();
      const release = drawer.hold(held, "print");
      work.receive({
        type: "open",
        computation: 1,
        printItems: [ticket("A"), ticket("B")],
        previewBackground: "white",
      });
      work.receive({ type: "job", computation: 1 });
      await runAll();
      work.receive({ type: "open", computation: 2, printItems: [ticket("C")], previewBackground: "white" });
      await runAll();
      const order = ["preview:A", "preview:B", "print:A", "print:B", "preview:C", "print:C"];
      const heldAt = order.indexOf(`print:${held}`);
      expect(drawer.drawn).toEqual(order.slice(0, heldAt));
      release();
      await runAll();
      expect(drawer.drawn).toEqual(order);
      expect(kinds()).toEqual([
        "preview:1",
        "preview:1",
        "previews-done:1",
        "job:1",
        "preview:2",
        "previews-done:2",
      ]);
      const job = replies[3].reply;
      expect(job.type === "job" && text(job.bytes)).toBe(text(HEAD) + "AB");
    },
  );

  it("reports a preview that cannot be drawn, and still makes the job when the print can be drawn", async () => {
    const { drawer, replies, work, runAll, kinds } = setUp();
    drawer.failPreview = "B";
    work.receive({
      type: "open",
      computation: 1,
      printItems: [ticket("A"), ticket("B")],
      previewBackground: "white",
    });
    work.receive({ type: "job", computation: 1 });
    await runAll();
    expect(kinds()).toEqual(["preview:1", "previews-done:1", "job:1"]);
    expect(replies[1].reply).toMatchObject({ error: "Could not create canvas context" });
  });

  it("answers a job whose print cannot be drawn with the failure", async () => {
    const { drawer, replies, work, runAll } = setUp();
    drawer.failPrint = "A";
    work.receive({ type: "open", computation: 1, printItems: [ticket("A")], previewBackground: null });
    work.receive({ type: "job", computation: 1 });
    await runAll();
    expect(replies.map(({ reply }) => reply)).toEqual([
      { type: "job-failed", computation: 1, error: "Could not create canvas context" },
    ]);
  });
});
