import { runInAction } from "mobx";
import { setHostTransport } from "../../host/bridge";
import { createStore, documentPath, settle } from "../testing/store";
import { arrange, buildTree, childNames, idOf, idsOf, selectionAndPath } from "../testing/tree";
import type { RootStore } from "../../shell/root-store";
import { commandMap } from "./trigger-table";
import {
  asyncFailure,
  bText,
  clipboardHost,
  clipboardStore,
  consoleErrors,
  copy,
  cut,
  run,
} from "../testing/clipboard";

const itemIds = (store: RootStore) => store.pool.items.map((item) => item.id);

afterEach(() => {
  setHostTransport(undefined);
  vi.restoreAllMocks();
});

it("refuses a cut without a selection, also in the context menu", () => {
  const store = clipboardStore();
  runInAction(() => store.ui.updateContextMenu({ isOpen: true, columnId: "root", itemId: null, x: 0, y: 0 }));
  expect(cut().canExecute(store)).toBe(false);
});

describe("CopyCommand", () => {
  it("writes the selection top-down with descendants, and changes nothing", async () => {
    const store = clipboardStore();
    const host = clipboardHost();
    arrange(store, { selection: ["C", "B"], path: ["B"] });
    await run(store, copy());
    expect(host.writes).toEqual([bText + "\n- [ ] C"]);
    expect(store.transactions.undoStack).toHaveLength(0);
    expect(host.saves).toEqual([]);
    expect(selectionAndPath(store)).toEqual({ selection: ["C", "B"], path: ["B"] });
  });

  it("writes a lone surrogate of a stored text as U+FFFD, which the host can carry", async () => {
    const store = clipboardStore();
    const host = clipboardHost();
    store.transactions.transaction(
      () => store.pool.getItemById(idOf("A"))!.updateText("half \ud83d"),
      commandMap.ChangeTextWithKeyboard,
    );
    arrange(store, { selection: ["A"] });
    await run(store, copy());
    expect(host.writes).toEqual(["- [ ] half \ufffd"]);
    expect(store.pool.getItemById(idOf("A"))!.text).toBe("half \ud83d");
  });

  it("logs a failed write and changes nothing", async () => {
    const store = clipboardStore();
    clipboardHost({ write: () => Promise.reject("clipboard busy") });
    const error = consoleErrors();
    arrange(store, { selection: ["A"] });
    await run(store, copy());
    expect(error.mock.calls).toEqual([["Failed to copy to clipboard:", "clipboard busy"]]);
  });
});

describe("CutCommand", () => {
  it("writes the text, then removes the items and their subtrees in one undo step", async () => {
    const store = clipboardStore();
    const host = clipboardHost();
    const before = itemIds(store);
    arrange(store, { selection: ["B"], path: ["B"] });
    await run(store, cut());
    expect(host.writes).toEqual([bText]);
    expect(itemIds(store)).toEqual(idsOf(["A", "C"]));
    expect(store.transactions.undoStack).toHaveLength(1);
    expect(host.saves).toHaveLength(1);
    store.transactions.undo();
    expect(childNames(store, "root")).toEqual(["A", "B", "C"]);
    expect(new Set(itemIds(store))).toEqual(new Set(before));
    expect(store.pool.getItemById(idOf("B1"))).toMatchObject({
      parent_id: idOf("B"),
      position: "a0",
      finished: true,
    });
  });

  it.each([
    ["the topmost row: nothing stays selected", ["A"], ["A"], [], []],
    ["lower rows: the row above the topmost is selected and opened", ["C", "B"], ["B"], ["A"], ["A"]],
    ["a folder on the path: it and its descendants leave the path", ["B1"], ["B", "B1", "B1a"], [], ["B"]],
  ])("after a cut of %s", async (_, selection, path, selectionAfter, pathAfter) => {
    const store = clipboardStore();
    clipboardHost();
    arrange(store, { selection, path });
    await run(store, cut());
    expect(selectionAndPath(store)).toEqual({ selection: selectionAfter, path: pathAfter });
  });

  it("saves a cut of one middle row among many as that row's rank alone", async () => {
    const store = createStore();
    const host = clipboardHost();
    const rows: Record<string, Record<string, never>> = {};
    for (let at = 0; at < 2000; at++) rows["R" + at] = {};
    buildTree(store, rows);
    for (let turn = 0; turn < 8; turn++) await settle();
    expect(host.messages).toHaveLength(4);
    const { poolRank } = store.pool.getItemById(idOf("R1000"))!;
    arrange(store, { selection: ["R1000"] });
    await run(store, cut());
    expect(host.messages.slice(4)).toEqual([
      { filePath: documentPath, reset: false, removed: [poolRank], changed: [], write: true },
    ]);
    expect(host.saves.at(-1)).toBe(store.pool.poolToJSON());
    expect(store.pool.getItemById(idOf("R1001"))!.poolRank).toBe(poolRank + 1);
  });

  it("cuts rows nested in one another, and rows sharing a subtree, once each", async () => {
    const store = clipboardStore();
    const host = clipboardHost();
    arrange(store, { selection: ["B1a", "B", "B1"], path: ["B", "B1"] });
    await run(store, cut());
    expect(itemIds(store)).toEqual(idsOf(["A", "C"]));
    expect(store.transactions.undoStack).toHaveLength(1);
    expect(host.saves.at(-1)).toBe(store.pool.poolToJSON());
    store.transactions.undo();
    expect(childNames(store, "B")).toEqual(["B1", "B2"]);
    expect(childNames(store, "B1")).toEqual(["B1a"]);
    for (let turn = 0; turn < 8; turn++) await settle();
    expect(host.saves.at(-1)).toBe(store.pool.poolToJSON());
  });

  it("removes nothing when the clipboard refuses the text", async () => {
    const store = clipboardStore();
    const host = clipboardHost({ write: () => Promise.reject("clipboard busy") });
    const error = consoleErrors();
    arrange(store, { selection: ["B"], path: ["B"] });
    await run(store, cut());
    expect(store.pool.items).toHaveLength(6);
    expect(selectionAndPath(store)).toEqual({ selection: ["B"], path: ["B"] });
    expect(store.transactions.undoStack).toHaveLength(0);
    expect(store.transactions.transactionType).toBe("none");
    expect(host.saves).toEqual([]);
    expect(error.mock.calls).toEqual([
      ["Failed to cut items:", "clipboard busy"],
      [asyncFailure, "clipboard busy"],
    ]);
  });
});
