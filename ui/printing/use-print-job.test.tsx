// @vitest-environment jsdom
import { act } from "@testing-library/react";
import { observer } from "mobx-react-lite";
import { renderWithStore } from "../core/testing/render";
import { createStore } from "../core/testing/store";
import { buildTree, idsOf } from "../core/testing/tree";
import { FakeHost } from "../documents/testing/fake-host";
import { renderPrintItem } from "./ticket-picture";
import { PREVIEW_SETTLE_MS, usePrintJob, type PrintJob } from "./use-print-job";

vi.mock("./ticket-picture", async (original) => ({
  ...(await original<typeof import("./ticket-picture")>()),
  renderPrintItem: vi.fn(() => ({ data: new Uint8ClampedArray(4), width: 1, height: 1 })),
}));

new FakeHost();

// The settle timers run only when a test moves the clock.
beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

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

describe("usePrintJob", async () => {
  it("keeps the loading flag for the settle time after a computation; the first timer clears it", async () => {
    const { store, hook } = await setUp();
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Dishes"]) }));
    expect(hook.result.current.isPreviewLoading).toBe(true);
    expect(hook.result.current.previewImageCount).toBe(2);
    expect(hook.result.current.previewImages.map((preview) => preview.id)).toEqual(
      idsOf(["Laundry", "Dishes"]),
    );

    // Two more computations, 100 ms apart.
    for (const option of ["individual_recursive", "folder_or_task"] as const) {
      act(() => vi.advanceTimersByTime(100));
      act(() => void store.configuration.updatePrintOption(option));
      expect(hook.result.current.isPreviewLoading).toBe(true);
    }
    act(() => vi.advanceTimersByTime(PREVIEW_SETTLE_MS - 201));
    expect(hook.result.current.isPreviewLoading).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(hook.result.current.isPreviewLoading).toBe(false);
  });

  it("counts the lines of the tickets and draws them on the given background", async () => {
    const { store, hook } = await setUp();
    act(() => void store.configuration.updatePrintOption("folder_or_task"));
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Folder"]) }));
    // Laundry alone; Folder with its task Inner: titles and one checklist entry, no breadcrumbs.
    expect(hook.result.current.totalLineCount).toBe(3);
    expect(vi.mocked(renderPrintItem).mock.calls.at(-1)?.[1]).toBe("#adb5bd");
  });

  it("draws what it could and stops loading when a ticket cannot be drawn", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.mocked(renderPrintItem)
      .mockImplementationOnce(() => ({ data: new Uint8ClampedArray(4), width: 1, height: 1 }))
      .mockImplementationOnce(() => {
        throw new Error("no canvas");
      });
    const { store, hook } = await setUp();
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Dishes"]) }));
    expect(hook.result.current.previewImageCount).toBe(1);
    act(() => vi.advanceTimersByTime(PREVIEW_SETTLE_MS));
    expect(hook.result.current.isPreviewLoading).toBe(false);
  });

  it("leaves no settle timer behind once its view is gone", async () => {
    const { store, view } = await setUp();
    const set = vi.spyOn(globalThis, "setTimeout");
    const cleared = vi.spyOn(globalThis, "clearTimeout");
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry"]) }));
    act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(["Laundry", "Dishes"]) }));
    const settling = set.mock.calls.flatMap((call, at) =>
      call[1] === PREVIEW_SETTLE_MS ? [set.mock.results[at].value] : [],
    );
    expect(settling).toHaveLength(2);
    view.unmount();
    expect(cleared.mock.calls.map((call) => call[0])).toEqual(expect.arrayContaining(settling));
  });
});
