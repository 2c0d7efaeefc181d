import { autorun, runInAction } from "mobx";
import { vi } from "vitest";
import { commandMap } from "../commands/trigger-table";
import { createStore } from "../testing/store";
import { arrange, buildTree, idOf, idsOf, namesOf, pressedRow, type Arrangement } from "../testing/tree";
import type { Column, ColumnItem } from "./columns";
import type { ContextHoverType, HoveredKind } from "./interaction-state";

// A, B (B1, B2 (B2a), B3), C
const tree = { A: {}, B: { B1: {}, B2: { B2a: {} }, B3: {} }, C: {} };

function storeWith(arrangement: Arrangement = {}) {
  const store = createStore();
  buildTree(store, tree);
  arrange(store, arrangement);
  return store;
}

const rowNames = (rows: readonly (ColumnItem | undefined)[]) => rows.map((row) => row?.item.text);
const columnIds = (columns: readonly Column[]) => columns.map((column) => namesOf([column.columnId])[0]);

describe("Columns", () => {
  it.each([
    [[], ["root"]],
    [["B"], ["root", "B"]],
    [
      ["B", "B2", "B2a"],
      ["root", "B", "B2", "B2a"],
    ],
  ])("with the path %j shows the columns %j", (path, columns) => {
    const store = storeWith({ path });
    expect(columnIds(store.columns.allColumns)).toEqual(columns);
    expect(store.columns.allColumns[0]).toBe(store.columns.rootColumn);
  });

  it("keeps a held row's progress computed after its last reader goes, until the column lets go", () => {
    const store = storeWith();
    const row = store.columns.rootColumn.columnItems.find((one) => one.item.text === "B")!;
    // A progress still computed is read from its cache; one let go walks the subtree again.
    const walks = vi.spyOn(store.pool, "getChildKinds");
    const walkedOnRead = () => {
      walks.mockClear();
      void row.item.progression;
      return walks.mock.calls.length > 0;
    };
    const stopView = autorun(() => row.item.progression);
    row.column.holdProgress(row);
    row.column.holdProgress(row);
    stopView();
    expect(walkedOnRead()).toBe(false);
    row.column.releaseProgress();
    expect(walkedOnRead()).toBe(true);
  });

  it("keeps a column's object, and its rows', while its id stays on the path", () => {
    const store = storeWith({ path: ["B"] });
    const column = store.columns.getColumnById(idOf("B"))!;
    const row = column.getFirstItem();
    arrange(store, { path: ["B", "B2"] });
    expect(store.columns.getColumnById(idOf("B"))).toBe(column);
    expect(column.getFirstItem()).toBe(row);
  });

  it("keeps the column that last left the places, and gives it back when its id comes back", () => {
    const store = storeWith({ selection: ["B2"], path: ["B"] });
    runInAction(() => store.ui.setContainerSize(1400, 800));
    const displayed = () => columnIds(store.columns.displayedColumns);
    expect(displayed()).toEqual(["root", "B"]);
    const column = store.columns.getColumnById(idOf("B"))!;
    const row = column.getFirstItem();
    arrange(store, { selection: ["A"], path: ["A"] });
    expect(displayed()).toEqual(["root", "A"]);
    expect(store.columns.keptColumn).toBe(column);
    arrange(store, { selection: ["B2"], path: ["B"] });
    expect(displayed()).toEqual(["root", "B"]);
    expect(store.columns.getColumnById(idOf("B"))).toBe(column);
    expect(column.getFirstItem()).toBe(row);
    // Back in a place, it is no longer the kept one; A's column, which left, is.
    expect(columnIds([store.columns.keptColumn!])).toEqual(["A"]);
  });

  it.each([
    ["root", [], "root"],
    ["B", ["B"], "B"],
    ["B", [], "none"],
    ["B2", ["B"], "none"],
  ])("finds the column %s with the path %j: %s", (id, path, found) => {
    const store = storeWith({ path });
    const column = store.columns.getColumnById(id === "root" ? id : idOf(id));
    expect((column && columnIds([column])[0]) ?? "none").toBe(found);
  });

  it.each([
    ["a top-level item", "A", [], "root"],
    ["an item of an open column", "B2", ["B"], "B"],
    ["an item of a closed column", "B2", [], undefined],
    ["an item not in the pool", "Z", ["B"], undefined],
  ])("finds the column listing %s", (_, name, path, found) => {
    const store = storeWith({ path });
    const column = store.columns.getColumnByChildId(idOf(name));
    expect(column && columnIds([column])[0]).toBe(found);
    expect(store.columns.getColumnItemByItemId(idOf(name))?.item.text).toBe(found && name);
  });

  it("loses a trashed item's column and row", () => {
    const store = storeWith({ path: ["B"] });
    store.transactions.transaction(() => store.pool.trashItemById(idOf("B2")), commandMap.DeleteWithKeyboard);
    expect(store.columns.getColumnByChildId(idOf("B2"))).toBeUndefined();
    expect(store.columns.getColumnItemByItemId(idOf("B2"))).toBeUndefined();
    expect(rowNames(store.columns.getColumnById(idOf("B"))!.columnItems)).toEqual(["B1", "B3"]);
  });
});

describe("Column lookups", () => {
  const column = (path: string[] = ["B"]) => storeWith({ path }).columns.getColumnById(idOf(path[0]))!;

  it("finds nothing in an empty column", () => {
    const empty = column(["A"]);
    const ids = idsOf(["A", "B1"]);
    expect(
      rowNames([
        empty.getFirstItem(),
        empty.getLastItem(),
        empty.getFirstItemFromList(ids),
        empty.getLastItemFromList(ids),
        empty.getPreviousItemFromList(ids),
        empty.getNextItemFromList(ids),
      ]),
    ).toEqual([undefined, undefined, undefined, undefined, undefined, undefined]);
  });

  it.each([
    [["B3", "B1"], "B1", "B3", "none", "none"],
    [["B3", "B2"], "B2", "B3", "B1", "none"],
    [["B2"], "B2", "B2", "B1", "B3"],
    [["B1", "C"], "B1", "B1", "none", "B2"],
    [["C"], "none", "none", "none", "none"],
  ])(
    "with the list %j gives first %s, last %s, previous %s, next %s",
    (names, first, last, previous, next) => {
      const ids = idsOf(names);
      const b = column();
      expect(
        rowNames([
          b.getFirstItemFromList(ids),
          b.getLastItemFromList(ids),
          b.getPreviousItemFromList(ids),
          b.getNextItemFromList(ids),
        ]).map((name) => name ?? "none"),
      ).toEqual([first, last, previous, next]);
    },
  );

  it.each([
    ["B1", "none", "B2"],
    ["B2", "B1", "B3"],
    ["B3", "B2", "none"],
  ])("gives the row %s the neighbours %s and %s", (name, previous, next) => {
    const row = column().findRow(idOf(name))!;
    expect(rowNames([row.getPreviousItem(), row.getNextItem()]).map((name) => name ?? "none")).toEqual([
      previous,
      next,
    ]);
  });

  it("gives a row whose item has left the column no neighbours", () => {
    const store = storeWith({ path: ["B"] });
    const b = store.columns.getColumnById(idOf("B"))!;
    const row = b.findRow(idOf("B2"))!;
    store.transactions.transaction(
      () => store.pool.getItemById(idOf("B2"))!.updateParentId("root"),
      commandMap.MoveSelectionWithDrag,
    );
    expect(rowNames([row.getPreviousItem(), row.getNextItem()])).toEqual([undefined, undefined]);
  });

  it("lists equal keys in pool order and follows key changes at once", () => {
    const store = storeWith({ path: ["B"] });
    const b = store.columns.getColumnById(idOf("B"))!;
    const { pool, transactions } = store;
    transactions.transaction(() => {
      pool.getItemById(idOf("B3"))!.updatePosition("a1");
      pool.getItemById(idOf("B1"))!.updatePosition("a2");
    }, commandMap.MoveSelectionDownWithKeyboard);
    expect(rowNames(b.columnItems)).toEqual(["B2", "B3", "B1"]);
  });

  it.each([
    ["a drag of the column's item", "drag", ["B"], true],
    ["a press that has not become a drag", "start", ["B"], false],
    ["a drag of another item", "drag", ["A"], false],
    ["no drag", null, ["B"], false],
  ] as const)("is disabled during %s only when its item is dragged", (_, status, selection, disabled) => {
    const store = storeWith({ selection, path: ["B"] });
    runInAction(() => (store.ui.dragging = status && { ...pressedRow("B"), status }));
    expect(store.columns.getColumnById(idOf("B"))!.disabled).toBe(disabled);
  });
});

describe("the row state", () => {
  interface Situation extends Arrangement {
    menu?: ContextHoverType | null;
    target?: string;
    drag?: [hovered: string, kind: HoveredKind];
    printing?: boolean;
  }

  // prettier-ignore
  it.each<[string, Situation, string, string]>([
    ["menu: insertion mark",               { selection: ["A"], menu: "context-indicator-after", target: "C" }, "C", "context-indicator-after"],
    ["menu: the mark's target only",       { selection: ["A"], menu: "context-indicator-after", target: "C" }, "A", "none"],
    ["menu: acting on the selection",      { selection: ["A", "C"], menu: "context-selection" }, "C", "context-selection"],
    ["menu: acting on the clicked row",    { selection: ["A"], menu: "context-selection-mouseposition", target: "C" }, "C", "context-selection"],
    ["menu: a selected row not acted on",  { selection: ["A"], menu: "context-selection-mouseposition", target: "C" }, "A", "none"],
    ["menu: no hovered entry",             { selection: ["B"], path: ["B"], menu: null }, "B", "selected"],
    ["menu: a row outside the selection",  { selection: ["B"], path: ["B"], menu: null }, "A", "none"],
    ["drag: drop before",                  { selection: ["A"], drag: ["C", "before"] }, "C", "dragover-before"],
    ["drag: drop after",                   { selection: ["A"], drag: ["C", "after"] }, "C", "dragover-after"],
    ["drag: drop in",                      { selection: ["A"], drag: ["C", "in"] }, "C", "dragover-in"],
    ["drag: into the dragged item's parent", { selection: ["B1"], path: ["B", "B1"], drag: ["B", "in"] }, "B", "dragging"],
    ["drag: a dragged row under the pointer", { selection: ["A", "C"], drag: ["C", "in"] }, "C", "picking"],
    ["drag: a dragged row",                { selection: ["A", "C"], drag: ["B", "in"] }, "A", "picking"],
    ["drag: any other row",                { selection: ["A"], drag: ["C", "in"] }, "B", "dragging"],
    ["edit: the edited row",               { editing: "A", selection: ["A"] }, "A", "editing"],
    ["edit: an open folder",               { editing: "B1", selection: ["B1"], path: ["B", "B1"] }, "B", "can-editing-and-path"],
    ["edit: any other row",                { editing: "B1", selection: ["B1", "B3"], path: ["B", "B1"] }, "C", "can-editing"],
    ["a selected row",                     { selection: ["B"], path: ["B"] }, "B", "selected"],
    ["an open folder",                     { selection: ["B2"], path: ["B", "B2"] }, "B", "path"],
    ["nothing",                            { selection: ["B2"], path: ["B", "B2"] }, "C", "none"],
    ["print dialog: a selected row",       { selection: ["B"], path: ["B"], printing: true }, "B", "selected"],
    ["print dialog: an open folder",       { selection: ["B2"], path: ["B", "B2"], printing: true }, "B", "path"],
  ])("%s is %s", (_, situation, row, state) => {
    const store = storeWith(situation);
    const { ui } = store;
    runInAction(() => {
      if (situation.menu !== undefined) {
        ui.updateContextMenu({ isOpen: true, columnId: "root", itemId: null, x: 0, y: 0 });
        ui.updateContextHover(situation.menu, situation.target && idOf(situation.target));
      }
      if (situation.drag) {
        ui.dragging = { ...pressedRow(situation.selection![0]), status: "drag" };
        ui.setHoveredItemId(idOf(situation.drag[0]), situation.drag[1]);
      }
      if (situation.printing) ui.setPrintDialog({ isOpen: true, firstLevelItemIds: [] });
    });
    expect(store.columns.getColumnItemByItemId(idOf(row))!.state).toBe(state);
  });
});
