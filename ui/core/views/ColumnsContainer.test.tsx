// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import { runInAction } from "mobx";
import { useRef } from "react";
import { renderWithStore } from "../testing/render";
import { FakeResizeObserver } from "../testing/resize-observer";
import { createStore } from "../testing/store";
import { arrange, buildTree, idOf, namesOf, pressedRow, type Arrangement } from "../testing/tree";
import { ColumnsContainer } from "./ColumnsContainer";
import { StoreProvider } from "../commands/store-context";
import { useContainerSize } from "./use-container-size";

// A, B (B1, B2 (B2a (B2a1))), C (empty text children are added by tests)
const tree = { A: {}, B: { B1: {}, B2: { B2a: { B2a1: {} } } }, C: {} };
const deepPath = ["B", "B2", "B2a", "B2a1"];

function setUp({ width = 1400, ...arrangement }: Arrangement & { width?: number } = {}) {
  const store = createStore();
  buildTree(store, tree);
  runInAction(() => store.ui.setContainerSize(width, 800));
  arrange(store, arrangement);
  const view = renderWithStore(store, <ColumnsContainer mainMenu={<button>menu</button>} />);
  return { store, ...view };
}

const drawnColumns = (container: HTMLElement) =>
  namesOf(
    [...container.querySelectorAll<HTMLElement>(".column-place .column")].map((column) => column.dataset.id!),
  );
const places = (container: HTMLElement) => [...container.querySelectorAll<HTMLElement>(".column-place")];
const header = (container: HTMLElement, columnId: string) =>
  container.querySelector(`.column[data-id="${columnId}"] .column-header`)!;

describe("the columns container", () => {
  it.each([
    [0, 1],
    [349, 1],
    [350, 1],
    [699, 1],
    [700, 2],
    [1049, 2],
    [1050, 3],
  ])("at %i px lays out %i column places", (width, count) => {
    const { container } = setUp({ width, selection: ["B"], path: deepPath });
    expect(places(container)).toHaveLength(count);
    expect(drawnColumns(container)).toEqual(["root", ...deepPath].slice(0, count));
  });

  // B2a1 is a row of the column of B2a, the fourth of five.
  it.each<[string, number, Arrangement, string[]]>([
    ["the selection, one place", 650, { selection: ["B2a1"], path: deepPath }, ["B2a"]],
    ["the selection, two places", 700, { selection: ["B2a1"], path: deepPath }, ["root", "B2a"]],
    ["the selection, three places", 1050, { selection: ["B2a1"], path: deepPath }, ["root", "B2", "B2a"]],
    ["the selection, four places", 1400, { selection: ["B2a1"], path: deepPath }, ["root", "B", "B2", "B2a"]],
    [
      "the edited row before the anchor",
      700,
      { selection: ["B"], path: deepPath, editing: "B2a1" },
      ["root", "B2a"],
    ],
    ["a selection within the places", 700, { selection: ["B1"], path: deepPath }, ["root", "B"]],
    ["nothing selected", 650, { path: deepPath }, ["root"]],
  ])(
    "keeps the root column first and moves the other places right to draw the column of %s",
    (_, width, arrangement, drawn) => {
      const { container } = setUp({ width, ...arrangement });
      expect(drawnColumns(container)).toEqual(drawn);
      // The borders follow the columns drawn, as from the root column.
      expect(places(container).map((place) => place.style.borderLeft)).toEqual(
        drawn.map((_, at) => (at === 0 ? "" : "1px solid var(--color-app-border)")),
      );
    },
  );

  it("keeps a column's elements, and the focus in them, when the places move", () => {
    const { store, container } = setUp({ width: 1050, selection: ["B2"], path: ["B", "B2", "B2a"] });
    // B2's column moves from the third place to the second.
    const row = container.querySelector<HTMLElement>(`.item-container[data-id="${idOf("B2a")}"] .editor`)!;
    row.focus();
    act(() => runInAction(() => store.ui.selection.replace([idOf("B2a1")])));
    expect(drawnColumns(container)).toEqual(["root", "B2", "B2a"]);
    expect(document.activeElement).toBe(row);
  });

  it("keeps the rows of the column that last left the places, hidden, and shows the same ones when it comes back", () => {
    const { store, container } = setUp({ selection: ["B"], path: ["B"] });
    const rowsOf = (columnId: string) => [
      ...container.querySelectorAll(`.column[data-id="${columnId}"] .item-container`),
    ];
    const rows = rowsOf(idOf("B"));
    expect(rows).toHaveLength(2);
    act(() => arrange(store, { selection: ["A"], path: ["A"] }));
    expect(drawnColumns(container)).toEqual(["root", "A"]);
    const kept = container.querySelectorAll<HTMLElement>(".columns-container > .column-kept .column");
    expect([...kept].map((column) => column.dataset.id)).toEqual([idOf("B")]);
    act(() => arrange(store, { selection: ["B"], path: ["B"] }));
    expect(drawnColumns(container)).toEqual(["root", "B"]);
    const shownAgain = rowsOf(idOf("B"));
    expect(shownAgain.length === rows.length && shownAgain.every((row, at) => row === rows[at])).toBe(true);
    // One column is kept at a time: B's again, which left last; A's is let go.
    act(() => arrange(store, { selection: ["C"], path: ["C"] }));
    const keptNow = container.querySelectorAll<HTMLElement>(".column-kept .column");
    expect([...keptNow].map((column) => column.dataset.id)).toEqual([idOf("B")]);
    expect(container.querySelector(`.column[data-id="${idOf("A")}"]`)).toBeNull();
  });

  it("leaves the kept column's rows as they were while hidden, and shows them as they are when back", () => {
    const { store, container } = setUp({ selection: ["B"], path: ["B"] });
    const statesOf = (columnId: string) =>
      [...container.querySelectorAll<HTMLElement>(`.column[data-id="${columnId}"] .item-container`)].map(
        (row) => row.dataset.state,
      );
    act(() => arrange(store, { selection: ["A"], path: ["A"] }));
    act(() => arrange(store, { selection: ["A"], path: ["A"], editing: "A" }));
    expect(statesOf("root")).toEqual(["editing", "can-editing", "can-editing"]);
    expect(statesOf(idOf("B"))).toEqual(["none", "none"]);
    act(() => arrange(store, { selection: ["B1"], path: ["B"], editing: "B1" }));
    expect(statesOf(idOf("B"))).toEqual(["editing", "can-editing"]);
  });

  it("keeps no column of a folder that went to the trash", () => {
    const { store, container } = setUp({ selection: ["B"], path: ["B"] });
    act(() => {
      store.transactions.transaction(
        () => store.pool.trashItemById(idOf("B")),
        store.triggers.DeleteWithKeyboard,
      );
      arrange(store, { selection: ["A"], path: ["A"] });
    });
    expect(store.columns.keptColumn?.columnId).toBe(idOf("B"));
    expect(container.querySelector(".column-kept")).toBeNull();
  });

  it("holds the menu's mount point, then the connectors, then the places", () => {
    const { container } = setUp();
    const surface = container.querySelector(".columns-container")!;
    expect(surface.firstElementChild!.id).toBe("context-menu-container");
    expect(surface.querySelectorAll(":scope > .column-place")).toHaveLength(4);
  });

  it("draws the border after the last drawn column and none between empty places", () => {
    const { container } = setUp({ width: 1750, selection: ["B"], path: ["B"] });
    expect(places(container).map((place) => place.style.borderLeft)).toEqual([
      "",
      "1px solid var(--color-app-border)",
      "1px solid var(--color-app-border)",
      "1px solid var(--color-app-background2)",
      "1px solid var(--color-app-background2)",
    ]);
    expect(drawnColumns(container)).toEqual(["root", "B"]);
  });

  it("hides the column of a dragged item for the drag, keeping its place", () => {
    const { store, container } = setUp({ selection: ["B"], path: ["B"] });
    act(() =>
      runInAction(() => {
        store.ui.setDragging(pressedRow("B"));
        store.ui.setDragging({ ...pressedRow("B"), status: "drag" });
      }),
    );
    expect(drawnColumns(container)).toEqual(["root"]);
    expect(places(container)).toHaveLength(4);
    act(() => runInAction(() => store.ui.setDragging(null)));
    expect(drawnColumns(container)).toEqual(["root", "B"]);
  });

  it("follows the main element's width through useContainerSize", () => {
    const store = createStore();
    buildTree(store, tree);
    arrange(store, { selection: ["B2"], path: ["B", "B2"] });
    function Main() {
      const main = useRef<HTMLDivElement>(null);
      useContainerSize(main);
      return (
        <div ref={main} className="main">
          <ColumnsContainer />
        </div>
      );
    }
    const { container, unmount } = render(
      <StoreProvider store={store}>
        <Main />
      </StoreProvider>,
    );
    const main = container.querySelector(".main")!;
    // One place, before the first report: the column of the selected B2.
    expect(drawnColumns(container)).toEqual(["B"]);
    act(() => FakeResizeObserver.report(main, 1050.5, 700));
    expect(store.ui.containerSize).toEqual({ width: 1050.5, height: 700 });
    expect(drawnColumns(container)).toEqual(["root", "B", "B2"]);
    act(() => FakeResizeObserver.report(main, 699, 700));
    expect(drawnColumns(container)).toEqual(["B"]);
    unmount();
    expect(FakeResizeObserver.watching(main)).toBe(0);
  });
});

describe("a column's header", () => {
  it("shows the main menu, the document's name and the print button in the root column", () => {
    const { container } = setUp();
    const root = header(container, "root");
    expect(root.firstElementChild!.textContent).toBe("menu");
    expect(root.querySelector(".column-header-name")!.textContent).toBe("home");
    expect(root.querySelector(".save-line")).toBeNull();
    expect(root.lastElementChild!.querySelector(".fa-print.fa-fw")).not.toBeNull();
  });

  it("shows the last save from the first successful save on", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    try {
      vi.setSystemTime(new Date(2025, 2, 9, 10, 0));
      const { store, container } = setUp();
      act(() => runInAction(() => (store.file.lastUpdateDate = new Date(2025, 2, 9, 9, 5))));
      const line = header(container, "root").querySelector(".save-line")!;
      expect(line.textContent).toBe(" Today, 09:05");
      expect(line.querySelector(".fa-floppy-disk")).not.toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["B", " B"],
    ["an empty text", " "],
  ])("shows a blank and the parent's text in a child column: %s", (text, shown) => {
    const { store, container } = setUp({ selection: ["B"], path: ["B"] });
    if (text !== "B")
      act(() =>
        store.transactions.transaction(
          () => store.pool.getItemById(idOf("B"))!.updateText(""),
          store.triggers.ChangeTextWithKeyboard,
        ),
      );
    const child = header(container, idOf("B"));
    expect(child.querySelector(".column-header-parent-text")!.textContent).toBe(shown);
    expect(child.textContent).not.toContain("menu");
  });

  it("holds the main menu and a way back when one place shows a column other than the root's", () => {
    const { container } = setUp({ width: 650, selection: ["B2a1"], path: deepPath });
    expect(drawnColumns(container)).toEqual(["B2a"]);
    const lone = header(container, idOf("B2a"));
    expect(lone.firstElementChild!.textContent).toBe("menu");
    expect(lone.querySelector(".column-header-parent-text")!.textContent).toBe(" B2a");
  });

  // B2a1 is a row of B2a's column; each step back selects the parent of the column that offers it.
  it.each<[number, string[][], string[]]>([
    [650, [["B2a"], ["B2"], ["B"], ["root"]], ["B"]],
    [
      700,
      [
        ["root", "B2a"],
        ["root", "B2"],
        ["root", "B"],
      ],
      ["B2"],
    ],
    [
      1050,
      [
        ["root", "B2", "B2a"],
        ["root", "B", "B2"],
      ],
      ["B2"],
    ],
  ])("at %i px walks back to every column of the path after one not drawn", (width, steps, selection) => {
    const { store, container } = setUp({ width, selection: ["B2a1"], path: deepPath });
    for (const [at, drawn] of steps.entries()) {
      if (at > 0) fireEvent.click(container.querySelector(".column-header-back button")!);
      expect(drawnColumns(container)).toEqual(drawn);
    }
    // Where every column before the shown ones is drawn, there is no way back to offer.
    expect(container.querySelector(".column-header-back")).toBeNull();
    expect(namesOf(store.ui.selection)).toEqual(selection);
  });

  it("opens the print dialog with the column's children", () => {
    const { store, container } = setUp({ selection: ["B"], path: ["B"] });
    fireEvent.click(header(container, idOf("B")).querySelector("button")!);
    expect(store.ui.printDialog).toEqual({ isOpen: true, firstLevelItemIds: [idOf("B1"), idOf("B2")] });
  });
});

describe("a column's rows area", () => {
  it("offers to create the first item of an empty column", () => {
    const { store, container } = setUp({ selection: ["A"], path: ["A"] });
    const area = container.querySelector(`.column-content[data-id="${idOf("A")}"]`)!;
    expect(area.querySelector(".item-container")).toBeNull();
    fireEvent.click(screen.getByText("Create a new item"));
    expect(store.pool.getItemsByParentId(idOf("A"))).toHaveLength(1);
  });

  it("creates a top-level item from an empty root column", () => {
    const store = createStore();
    runInAction(() => store.ui.setContainerSize(1400, 800));
    renderWithStore(store, <ColumnsContainer />);
    fireEvent.click(screen.getByText("Create a new item"));
    expect(store.pool.getItemsByParentId("root")).toHaveLength(1);
  });

  it("keeps every row's element when an item moves, in the new order", () => {
    const { store, container } = setUp();
    const before = ["A", "B", "C"].map((name) =>
      container.querySelector(`.item-container[data-id="${idOf(name)}"]`),
    );
    act(() =>
      store.transactions.transaction(
        () => store.pool.getItemById(idOf("A"))!.updatePosition("a3"),
        store.triggers.MoveSelectionLastWithKeyboard,
      ),
    );
    const after = ["A", "B", "C"].map((name) =>
      container.querySelector(`.item-container[data-id="${idOf(name)}"]`),
    );
    expect(after.map((row, at) => row === before[at])).toEqual([true, true, true]);
    expect(after[0]!.previousElementSibling).toBe(after[2]);
  });

  it("frames the column of the open context menu while an entry acts on the whole column", () => {
    const { store, container } = setUp({ selection: ["B"], path: ["B"] });
    const framed = () =>
      namesOf(
        [...container.querySelectorAll(".column-context-frame")].map(
          (frame) => frame.parentElement!.dataset.id!,
        ),
      );
    act(() =>
      runInAction(() => {
        store.ui.updateContextMenu({ isOpen: true, columnId: idOf("B"), itemId: null, x: 0, y: 0 });
        store.ui.updateContextHover("context-selection");
      }),
    );
    expect(framed()).toEqual([]);
    act(() => runInAction(() => store.ui.updateContextHover("context-column")));
    expect(framed()).toEqual(["B"]);
  });
});
