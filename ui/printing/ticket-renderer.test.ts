import { EscPosEncoder } from "./escpos-encoder";
import type { PrintItem } from "./print-items";
import { TicketRenderer, type DrawnPreview } from "./ticket-renderer";
import { InProcessWorker, type TokenStrip } from "./testing/in-process-worker";

const ticket = (title: string): PrintItem => ({ id: title, title, checklist: [], breadcrumb: [] });
const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);
const HEAD = text(new EscPosEncoder().initialize().encode());
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function setUp() {
  const worker = new InProcessWorker();
  const renderer = new TicketRenderer<TokenStrip>(worker);
  const shown: DrawnPreview<TokenStrip>[] = [];
  return { worker, renderer, shown, onPreview: (preview: DrawnPreview<TokenStrip>) => shown.push(preview) };
}

describe("TicketRenderer", () => {
  it("hands each preview over as it comes, then the job's bytes", async () => {
    const { renderer, shown, onPreview } = setUp();
    const computation = renderer.start([ticket("A"), ticket("B")], "#adb5bd", onPreview);
    await computation.previewsDone;
    expect(shown.map(({ index, strips }) => [index, strips.map((strip) => strip.label)])).toEqual([
      [0, ["A"]],
      [1, ["B"]],
    ]);
    expect(text(await computation.jobBytes())).toBe(HEAD + "AB");
  });

  it("gives up the list it overtakes: its answers reject, and its late previews are closed unseen", async () => {
    const { worker, renderer, shown, onPreview } = setUp();
    const release = worker.drawer.hold("B");
    const first = renderer.start([ticket("A"), ticket("B")], "white", onPreview);
    await settle();
    const second = renderer.start([ticket("C")], "white", onPreview);
    release();
    await expect(first.previewsDone).rejects.toMatchObject({ name: "AbortError" });
    await expect(first.jobBytes()).rejects.toMatchObject({ name: "AbortError" });
    await second.previewsDone;
    expect(shown.map(({ strips }) => strips[0].label)).toEqual(["A", "C"]);
    expect(text(await second.jobBytes())).toBe(HEAD + "C");
    expect(worker.drawer.prints.map((item) => item.title)).toEqual(["C"]);
    expect(worker.requests.map((request) => `${request.type}:${request.computation}`)).toEqual([
      "open:1",
      "open:2",
      "job:2",
    ]);
  });

  // The print dialog closed during a print and opened again at once, or its tickets rebuilt.
  it.each([
    ["closed", true, { bytes: HEAD + "AB" }],
    ["left open", false, { bytes: HEAD + "AB" }],
    ["closed, its print failing", true, { failure: "Could not create canvas context" }],
  ])(
    "answers the job asked of a list %s and overtaken while its print is drawn, then draws the new list",
    async (_, closed, outcome) => {
      const { worker, renderer, shown, onPreview } = setUp();
      if ("failure" in outcome) worker.drawer.failPrint = "B";
      const release = worker.drawer.hold("B", "print");
      const first = renderer.start([ticket("A"), ticket("B")], "white", onPreview);
      await first.previewsDone;
      const firstJob = first.jobBytes();
      if (closed) first.close();
      await settle();
      const second = renderer.start([ticket("C")], "white", onPreview);
      await settle();
      // The new list waits behind the print's drawing.
      expect(worker.drawer.drawn).toEqual(["preview:A", "preview:B", "print:A"]);
      release();
      if ("failure" in outcome) await expect(firstJob).rejects.toThrow(outcome.failure);
      else expect(text(await firstJob)).toBe(outcome.bytes);
      await second.previewsDone;
      expect(shown.map(({ strips }) => strips[0].label)).toEqual(["A", "B", "C"]);
      expect(text(await second.jobBytes())).toBe(HEAD + "C");
      expect(worker.drawer.drawn.slice(3)).toEqual([
        ...("failure" in outcome ? [] : ["print:B"]),
        "preview:C",
        "print:C",
      ]);
      // Asked again once overtaken: given up, as it is not the dialog's any more.
      await expect(first.jobBytes()).rejects.toMatchObject({ name: "AbortError" });
    },
  );

  it("closes a list at once, or once the job asked for is answered, so a print under way completes", async () => {
    const { worker, renderer } = setUp();
    const idle = renderer.start([ticket("A")], "white");
    idle.close();
    await expect(idle.previewsDone).rejects.toMatchObject({ name: "AbortError" });

    const printing = renderer.start([ticket("B")], "white");
    const job = printing.jobBytes();
    printing.close();
    expect(text(await job)).toBe(HEAD + "B");
    await settle();
    expect(worker.requests.map((request) => `${request.type}:${request.computation}`)).toEqual([
      "open:1",
      "close:1",
      "open:2",
      "job:2",
      "close:2",
    ]);
  });

  it("rejects what a failed preview or print stopped, with the worker's words", async () => {
    const { worker, renderer } = setUp();
    worker.drawer.failPreview = "A";
    worker.drawer.failPrint = "A";
    const computation = renderer.start([ticket("A")], "white");
    await expect(computation.previewsDone).rejects.toThrow("Could not create canvas context");
    await expect(computation.jobBytes()).rejects.toThrow("Could not create canvas context");
  });

  it("fails what is under way and everything after once the worker fails", async () => {
    const { worker, renderer } = setUp();
    worker.drawer.hold("A");
    const computation = renderer.start([ticket("A")], "white");
    worker.onerror?.(new Event("error"));
    await expect(computation.previewsDone).rejects.toThrow("The ticket worker failed");
    const later = renderer.start([ticket("B")], null);
    await expect(later.jobBytes()).rejects.toThrow("The ticket worker failed");
  });
});
