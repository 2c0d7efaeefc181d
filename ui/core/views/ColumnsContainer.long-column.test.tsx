// @vitest-environment jsdom
import { act, fireEvent } from "@testing-library/react";
import { runInAction } from "mobx";
import { generateKeys } from "../model/position-keys";
import { renderWithStore } from "../testing/render";
import { FakeResizeObserver } from "../testing/resize-observer";
import { createStore } from "../testing/store";
import { arrange, idOf, namesOf, type Arrangement } from "../testing/tree";
import { ColumnsContainer } from "./ColumnsContainer";

describe("a long column", () => {
  /** Lets the frame after the first drawing pass, as the engine would paint it. */
  const paintFrame = () =>
    act(() => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));

  function longColumn(count: number, arrangement: Arrangement = {}) {
    const store = createStore();
    const keys = generateKeys(count);
    store.transactions.transaction(() => {
      keys.forEach((position, at) =>
        store.pool.addItem({ id: idOf(`R${at}`), parent_id: "root", position, text: `R${at}` }),
      );
    }, store.triggers.CreateItemWithKeyboard);
    runInAction(() => store.ui.setContainerSize(1400, 800));
    arrange(store, arrangement);
    const view = renderWithStore(store, <ColumnsContainer />);
    const viewport = view.container.querySelector<HTMLElement>(".overscroll-contain")!;
    return { store, viewport, ...view };
  }

  /** Gives the viewport a height and a scroll position, as the engine would. */
  function scroll(viewport: HTMLElement, scrollTop: number, height = 700) {
    let top = scrollTop;
    Object.defineProperty(viewport, "clientHeight", { configurable: true, get: () => height });
    Object.defineProperty(viewport, "scrollTop", {
      configurable: true,
      get: () => top,
      set: (value: number) => (top = value),
    });
    act(() => fireEvent.scroll(viewport));
  }

  const drawnRows = (container: HTMLElement) =>
    namesOf([...container.querySelectorAll<HTMLElement>(".item-container")].map((row) => row.dataset.id!));

  it("draws the rows in view first, then those near the viewport, keeping the list's full height", async () => {
    const { container, viewport } = longColumn(1000);
    scroll(viewport, 0);
    const inView = drawnRows(container);
    expect(inView).toEqual(Array.from({ length: 20 }, (_, at) => `R${at}`));
    await paintFrame();
    // Those beyond the viewport come in steps, a frame apart: no one task draws them all.
    const firstStep = drawnRows(container).length;
    await paintFrame();
    const near = drawnRows(container);
    expect(near[0]).toBe("R0");
    expect(firstStep).toBeGreaterThan(20);
    expect(near.length).toBeGreaterThan(firstStep);
    expect(near.length).toBeLessThan(100);
    const gaps = [...container.querySelectorAll<HTMLElement>(".column-rows-gap")];
    const gapHeight = gaps.reduce((sum, gap) => sum + parseFloat(gap.style.height), 0);
    // The drawn first row brings its own 12 px; the last row's 60 px lie in the gap after the drawn ones.
    expect(gapHeight + near.length * 35 + 12).toBe(1000 * 35 + 12 + 60);

    scroll(viewport, 20000);
    const later = drawnRows(container);
    expect(later).toContain("R571");
    expect(later).not.toContain("R0");
  });

  it("draws the path's and the edited rows wherever they lie", async () => {
    const { container, viewport } = longColumn(1000, {
      selection: ["R900"],
      path: ["R900"],
      editing: "R950",
    });
    scroll(viewport, 0);
    await paintFrame();
    expect(drawnRows(container)).toEqual(expect.arrayContaining(["R0", "R900", "R950"]));
    const order = drawnRows(container).map((name) => Number(name.slice(1)));
    expect(order).toEqual([...order].sort((a, b) => a - b));
  });

  it("follows the edited row as the editing moves and ends", async () => {
    const { store, container, viewport } = longColumn(1000, { selection: ["R0"], path: ["R0"] });
    scroll(viewport, 0);
    await paintFrame();
    expect(drawnRows(container)).not.toContain("R950");
    act(() => arrange(store, { selection: ["R950"], path: ["R950"], editing: "R950" }));
    expect(drawnRows(container)).toContain("R950");
    act(() => arrange(store, { selection: ["R0"], path: ["R0"], editing: "R0" }));
    expect(drawnRows(container)).not.toContain("R950");
    expect(
      container.querySelector(`.item-container[data-id="${idOf("R0")}"]`)!.getAttribute("data-state"),
    ).toBe("editing");
  });

  // Rows of the estimated 35 px below the list's 12 px, in a viewport of 700 px.
  it.each([
    ["from its top", "F", 0, "F0"],
    // An undo that brings back a selection in it, as the path to it opens again.
    ["with its anchor in view", "F150", 12 + 151 * 35 - 700, "F119"],
  ])(
    "keeps a hidden column's row heights and window, and shows it again %s",
    async (_, anchor, scrollTop, first) => {
      const store = createStore();
      const keys = generateKeys(200);
      store.transactions.transaction(() => {
        const [folder, other] = generateKeys(2);
        store.pool.addItem({ id: idOf("F"), parent_id: "root", position: folder, text: "F" });
        store.pool.addItem({ id: idOf("A"), parent_id: "root", position: other, text: "A" });
        keys.forEach((position, at) =>
          store.pool.addItem({ id: idOf(`F${at}`), parent_id: idOf("F"), position, text: `F${at}` }),
        );
      }, store.triggers.CreateItemWithKeyboard);
      runInAction(() => store.ui.setContainerSize(1400, 800));
      arrange(store, { selection: ["F"], path: ["F"] });
      const { container } = renderWithStore(store, <ColumnsContainer />);
      const viewport = container.querySelectorAll<HTMLElement>(".overscroll-contain")[1];
      const folderRows = () =>
        namesOf(
          [...container.querySelectorAll<HTMLElement>(`.column[data-id="${idOf("F")}"] .item-container`)].map(
            (row) => row.dataset.id!,
          ),
        );
      scroll(viewport, 2000);
      await paintFrame();
      await paintFrame();
      const drawn = folderRows();
      expect(drawn).not.toContain("F0");
      act(() => arrange(store, { selection: ["A"], path: ["A"] }));
      // Hidden, the column and its rows have no box: their reports of nothing change nothing.
      Object.defineProperty(viewport, "clientHeight", { configurable: true, get: () => 0 });
      act(() => FakeResizeObserver.report(viewport, 0, 0));
      for (const row of container.querySelectorAll(".column-kept .item-container"))
        act(() => FakeResizeObserver.report(row, 0, 0));
      expect(folderRows()).toEqual(drawn);
      Object.defineProperty(viewport, "clientHeight", { configurable: true, get: () => 700 });
      act(() => arrange(store, { selection: [anchor], path: ["F"] }));
      expect(viewport.scrollTop).toBe(scrollTop);
      expect(folderRows()[0]).toBe(first);
      expect(folderRows()).toContain(anchor === "F" ? "F0" : anchor);
    },
  );

  it("scrolls a column that comes onto the screen anew to the anchor it comes with", async () => {
    const store = createStore();
    const keys = generateKeys(200);
    store.transactions.transaction(() => {
      const [folder, other] = generateKeys(2);
      store.pool.addItem({ id: idOf("F"), parent_id: "root", position: folder, text: "F" });
      store.pool.addItem({ id: idOf("A"), parent_id: "root", position: other, text: "A" });
      keys.forEach((position, at) =>
        store.pool.addItem({ id: idOf(`F${at}`), parent_id: idOf("F"), position, text: `F${at}` }),
      );
    }, store.triggers.CreateItemWithKeyboard);
    runInAction(() => store.ui.setContainerSize(1400, 800));
    arrange(store, { selection: ["A"], path: ["A"] });
    const { container } = renderWithStore(store, <ColumnsContainer />);
    // Set on the new viewport, which the test cannot reach before it is made.
    const written = vi.spyOn(Element.prototype, "scrollTop", "set");
    // An undo that brings back a selection in a column no longer kept.
    act(() => arrange(store, { selection: ["F150"], path: ["F"] }));
    // Before the next frame: in the commit's own task.
    await Promise.resolve();
    const viewport = container.querySelector(`.column[data-id="${idOf("F")}"] .overscroll-contain`);
    // Its height not yet reported, the row's top goes to the viewport's top.
    expect(written.mock.contexts.filter((element) => element === viewport).length).toBe(1);
    expect(written.mock.calls.at(-1)).toEqual([12 + 150 * 35]);
    written.mockRestore();
  });

  it("reads no layout as a column appears: its sizes come when the engine reports them", async () => {
    const sizes = (["clientHeight", "scrollHeight", "scrollTop"] as const).map((name) =>
      vi.spyOn(Element.prototype, name, "get"),
    );
    longColumn(1000);
    await paintFrame();
    for (const size of sizes) expect(size).not.toHaveBeenCalled();
    sizes.forEach((size) => size.mockRestore());
  });

  it("lays the rows out with a drawn row's measured height from its report on", async () => {
    const { container, viewport } = longColumn(1000);
    scroll(viewport, 0);
    await paintFrame();
    await paintFrame();
    const before = drawnRows(container);
    const first = container.querySelector<HTMLElement>(`.item-container[data-id="${idOf("R0")}"]`)!;
    // 385 px of row and the list's 12 px above it.
    first.getBoundingClientRect = () => DOMRect.fromRect({ x: 0, y: 0, width: 300, height: 397 });
    act(() => FakeResizeObserver.report(first, 300, 397));
    const after = drawnRows(container);
    // Ten rows of the estimated 35 px fit where the first row now takes 350 px more.
    expect(after).toEqual(before.slice(0, before.length - 10));
  });

  // Rows of the estimated 35 px below the list's 12 px, in a viewport of 500 px.
  it.each([
    ["below the viewport", 0, "R20", 12 + 21 * 35 - 500],
    ["above the viewport", 2000, "R20", 12 + 20 * 35],
    ["already in view", 600, "R20", 600],
    ["first, under the list's top space", 300, "R0", 12],
  ])("brings the anchor into view when it changes: %s", async (_, scrollTop, anchor, expected) => {
    const { store, viewport } = longColumn(100);
    scroll(viewport, scrollTop, 500);
    await paintFrame();
    // The place comes from the row heights: no layout is read between the commit's writes.
    const boxes = vi.spyOn(Element.prototype, "getBoundingClientRect");
    act(() => arrange(store, { selection: [anchor], path: [anchor] }));
    expect(viewport.scrollTop).toBe(expected);
    expect(boxes).not.toHaveBeenCalled();
    boxes.mockRestore();
  });
});
