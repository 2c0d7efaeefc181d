// @vitest-environment jsdom
import { act } from "@testing-library/react";
import { observer } from "mobx-react-lite";
import { renderWithStore } from "../core/testing/render";
import { createStore } from "../core/testing/store";
import { buildTree, idsOf } from "../core/testing/tree";
import { FakeHost } from "../documents/testing/fake-host";
import { drawTicketPreview, type TicketPreviewPicture } from "./ticket-picture";
import { PREVIEW_SETTLE_MS, usePrintJob, type PrintJob } from "./use-print-job";

const picture = (): TicketPreviewPicture => ({ canvases: [], width: 1, height: 1 });

vi.mock("./ticket-picture", async (original) => ({
  ...(await original<typeof import("./ticket-picture")>()),
  drawTicketPreview: vi.fn(async () => picture()),
}));
const drawn = vi.mocked(drawTicketPreview);

new FakeHost();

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
  drawn.mockClear();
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

describe("usePrintJob", async () => {
  it("draws nothing before the first frame, then one ticket a task, each shown once drawn", async () => {
    const { store, hook } = await setUp();
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Dishes"]) }));
    expect(hook.result.current.isPreviewLoading).toBe(true);
    expect(hook.result.current.previewImageCount).toBe(0);
    await runTask();
    expect(drawn).not.toHaveBeenCalled();

    for (const frame of frames.splice(0)) frame(performance.now());
    await act(flush);
    for (const count of [1, 2]) {
      await runTask();
      expect(drawn).toHaveBeenCalledTimes(count);
      expect(hook.result.current.previewImageCount).toBe(count);
    }
    expect(hook.result.current.previewImages.map((preview) => preview.id)).toEqual(
      idsOf(["Laundry", "Dishes"]),
    );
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
    let finish = () => {};
    drawn.mockImplementationOnce(() => new Promise((resolve) => (finish = () => resolve(picture()))));
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry"]) }));
    expect(hook.result.current.previewImageCount).toBe(0);
    await drawAfterFrame();
    // The first computation's timer runs while the second one's ticket is being drawn.
    await act(() => vi.advanceTimersByTimeAsync(PREVIEW_SETTLE_MS));
    expect(hook.result.current.isPreviewLoading).toBe(true);
    await act(async () => finish());
    expect(hook.result.current.previewImages.map((preview) => preview.id)).toEqual(idsOf(["Laundry"]));
    await act(() => vi.advanceTimersByTimeAsync(PREVIEW_SETTLE_MS));
    expect(hook.result.current.isPreviewLoading).toBe(false);
  });

  it("gives up a computation overtaken by the next one: its tickets are never shown", async () => {
    const { store, hook } = await setUp();
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Dishes"]) }));
    await drawAfterFrame();
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Dishes", "Laundry"]) }));
    for (const frame of frames.splice(0)) frame(performance.now());
    await act(flush);
    // The first ticket of the new order is drawn, then the order changes back.
    await runTask();
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry"]) }));
    await drawAfterFrame();
    expect(hook.result.current.previewImages.map((preview) => preview.id)).toEqual(idsOf(["Laundry"]));
    expect(drawn).toHaveBeenCalledTimes(4);
  });

  it("counts the lines of the tickets and draws them on the given background", async () => {
    const { store, hook } = await setUp();
    act(() => void store.configuration.updatePrintOption("folder_or_task"));
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Folder"]) }));
    // Laundry alone; Folder with its task Inner: titles and one checklist entry, no breadcrumbs.
    expect(hook.result.current.totalLineCount).toBe(3);
    await drawAfterFrame();
    expect(drawn.mock.calls.at(-1)?.[1]).toBe("#adb5bd");
  });

  it("draws what it could and stops loading when a ticket cannot be drawn", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    drawn
      .mockImplementationOnce(async () => picture())
      .mockImplementationOnce(async () => {
        throw new Error("no canvas");
      });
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
