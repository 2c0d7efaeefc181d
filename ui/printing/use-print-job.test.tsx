// @vitest-environment jsdom
import { act } from "@testing-library/react";
import { observer } from "mobx-react-lite";
import { renderWithStore } from "../core/testing/render";
import { createStore } from "../core/testing/store";
import { buildTree, idsOf } from "../core/testing/tree";
import { FakeHost } from "../documents/testing/fake-host";
import { TicketRenderer } from "./ticket-renderer";
import { InProcessWorker, type TokenStrip } from "./testing/in-process-worker";
import { sentJobBytes } from "./testing/sent-job";
import { PREVIEW_SETTLE_MS, usePrintJob, type PrintJob } from "./use-print-job";

const shared = vi.hoisted(() => ({ renderer: null as unknown }));
vi.mock("./ticket-renderer", async (original) => ({
  ...(await original<typeof import("./ticket-renderer")>()),
  ticketRenderer: () => shared.renderer,
}));
let worker: InProcessWorker;

const host = new FakeHost();

/** The frames asked for and the tasks posted, not yet run: a test runs them when it chooses. */
let frames: FrameRequestCallback[] = [];
let tasks: (() => void)[] = [];

// The settle timers run only when a test moves the clock.
beforeEach(() => {
  vi.useFakeTimers();
  frames = [];
  tasks = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
  // As the page's scheduler does, a task whose signal aborts leaves the queue and rejects.
  vi.stubGlobal("scheduler", {
    postTask: (task: () => void, { signal }: { signal?: AbortSignal }) =>
      new Promise((resolve, reject) => {
        if (signal?.aborted) return reject(new DOMException("", "AbortError"));
        const run = () => resolve(task());
        tasks.push(run);
        signal?.addEventListener("abort", () => {
          tasks = tasks.filter((queued) => queued !== run);
          reject(new DOMException("", "AbortError"));
        });
      }),
  });
  worker = new InProcessWorker();
  shared.renderer = new TicketRenderer<TokenStrip>(worker);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function setUp() {
  const store = createStore();
  await act(() => store.configuration.fetchConfig());
  buildTree(store, { Laundry: {}, Dishes: {}, Folder: { Inner: {} } });
  // The hook's caller observes the store, as the dialog does.
  const hook = { result: { current: undefined as unknown as PrintJob } };
  const Probe = observer(function Probe() {
    hook.result.current = usePrintJob("#adb5bd");
    return null;
  });
  const view = renderWithStore(store, <Probe />);
  return { store, hook, view };
}

/** Lets the promise chains run that the last task or frame started. */
async function flush() {
  for (let hop = 0; hop < 20; hop++) await Promise.resolve();
}

/** Runs the next posted task and what follows it. */
async function runTask() {
  await act(async () => {
    tasks.shift()?.();
    await flush();
  });
}

/** Makes the frames asked for, then runs the posted tasks, and those they post, until none is left. */
async function drawAfterFrame() {
  await act(async () => {
    for (const frame of frames.splice(0)) frame(performance.now());
    await flush();
    while (tasks.length > 0) {
      tasks.shift()!();
      await flush();
    }
  });
}

const drawnTitles = () => worker.drawer.previews.map(([item]) => item.title);
const shownIds = (hook: { result: { current: PrintJob } }) =>
  hook.result.current.previewImages.map((preview) => preview.id);

describe("usePrintJob", async () => {
  it("hands the tickets to the worker only after the first frame, then shows each preview as it comes", async () => {
    const { store, hook } = await setUp();
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Dishes"]) }));
    expect(hook.result.current.isPreviewLoading).toBe(true);
    expect(hook.result.current.previewImageCount).toBe(0);
    await runTask();
    expect(worker.requests).toEqual([]);

    const release = worker.drawer.hold("Dishes");
    await drawAfterFrame();
    expect(worker.requests.map((request) => request.type)).toEqual(["open"]);
    expect(shownIds(hook)).toEqual(idsOf(["Laundry"]));
    await act(async () => {
      release();
      await flush();
    });
    expect(shownIds(hook)).toEqual(idsOf(["Laundry", "Dishes"]));
    expect(hook.result.current.isPreviewLoading).toBe(true);
  });

  it("keeps the loading flag for the settle time after a computation; the first timer clears it", async () => {
    const { store, hook } = await setUp();
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Dishes"]) }));
    await drawAfterFrame();
    expect(hook.result.current.previewImageCount).toBe(2);

    // Two more computations, 100 ms apart.
    for (const option of ["individual_recursive", "folder_or_task"] as const) {
      await act(() => vi.advanceTimersByTimeAsync(100));
      act(() => void store.configuration.updatePrintOption(option));
      expect(hook.result.current.isPreviewLoading).toBe(true);
      await drawAfterFrame();
    }
    await act(() => vi.advanceTimersByTimeAsync(PREVIEW_SETTLE_MS - 201));
    expect(hook.result.current.isPreviewLoading).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(hook.result.current.isPreviewLoading).toBe(false);
  });

  it("keeps the loading flag while a later computation still draws, and shows only its previews", async () => {
    const { store, hook } = await setUp();
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Dishes"]) }));
    await drawAfterFrame();
    const finish = worker.drawer.hold("Laundry");
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry"]) }));
    expect(hook.result.current.previewImageCount).toBe(0);
    await drawAfterFrame();
    // The first computation's timer runs while the second one's ticket is being drawn.
    await act(() => vi.advanceTimersByTimeAsync(PREVIEW_SETTLE_MS));
    expect(hook.result.current.isPreviewLoading).toBe(true);
    await act(async () => {
      finish();
      await flush();
    });
    expect(shownIds(hook)).toEqual(idsOf(["Laundry"]));
    await act(() => vi.advanceTimersByTimeAsync(PREVIEW_SETTLE_MS));
    expect(hook.result.current.isPreviewLoading).toBe(false);
  });

  it("gives up a computation overtaken by the next one: its tickets are never shown, and the worker drops it", async () => {
    const { store, hook, view } = await setUp();
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Dishes"]) }));
    await drawAfterFrame();
    // The second ticket of the next computation is still being drawn when a third one comes.
    const release = worker.drawer.hold("Dishes");
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Dishes", "Laundry"]) }));
    await drawAfterFrame();
    expect(shownIds(hook)).toEqual(idsOf(["Laundry"]));
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Dishes"]) }));
    await drawAfterFrame();
    await act(async () => {
      release();
      await flush();
    });
    expect(shownIds(hook)).toEqual(idsOf(["Dishes"]));
    expect(drawnTitles()).toEqual(["Laundry", "Dishes", "Laundry", "Dishes", "Dishes"]);
    // Each computation was closed as the next one came, the last one as the view went.
    view.unmount();
    await act(flush);
    expect(worker.requests.map((request) => `${request.type}:${request.computation}`)).toEqual([
      "open:1",
      "close:1",
      "open:2",
      "close:2",
      "open:3",
      "close:3",
    ]);
  });

  it("counts the lines of the tickets, draws them on the given background, and prints the worker's job", async () => {
    const { store, hook } = await setUp();
    await act(() => store.configuration.updateLastPrinter("Kitchen"));
    act(() => void store.configuration.updatePrintOption("folder_or_task"));
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Folder"]) }));
    // Laundry alone; Folder with its task Inner: titles and one checklist entry, no breadcrumbs.
    expect(hook.result.current.totalLineCount).toBe(3);
    await drawAfterFrame();
    expect(worker.drawer.previews.map(([, background]) => background)).toEqual(["#adb5bd", "#adb5bd"]);
    let printed: Promise<void> = Promise.resolve();
    act(() => void (printed = hook.result.current.handlePrint()));
    await drawAfterFrame();
    await act(() => printed);
    const [call] = host.callsOf("print");
    expect(call.args.printer).toBe("Kitchen");
    // Set-up, then each ticket's part as the worker drew it, once.
    expect(sentJobBytes(call.args).subarray(9).toString()).toBe("LaundryFolder");
    expect(worker.drawer.prints.map((item) => item.title)).toEqual(["Laundry", "Folder"]);
  });

  it("shows what it could and stops loading when a ticket cannot be drawn", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    worker.drawer.failPreview = "Dishes";
    const { store, hook } = await setUp();
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Dishes"]) }));
    await drawAfterFrame();
    expect(hook.result.current.previewImageCount).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(PREVIEW_SETTLE_MS));
    expect(hook.result.current.isPreviewLoading).toBe(false);
  });

  it("leaves no settle timer behind once its view is gone", async () => {
    const { store, view } = await setUp();
    const set = vi.spyOn(globalThis, "setTimeout");
    const cleared = vi.spyOn(globalThis, "clearTimeout");
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry"]) }));
    await drawAfterFrame();
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Dishes"]) }));
    await drawAfterFrame();
    const settling = set.mock.calls.flatMap((call, at) =>
      call[1] === PREVIEW_SETTLE_MS ? [set.mock.results[at].value] : [],
    );
    expect(settling).toHaveLength(2);
    view.unmount();
    expect(cleared.mock.calls.map((call) => call[0])).toEqual(expect.arrayContaining(settling));
  });
});
