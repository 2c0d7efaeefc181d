import { observe } from "mobx";
import { setHostTransport } from "../../host/bridge";
import { createStore, deferred, settle } from "../testing/store";
import { arrange, buildTree, childNames, idOf, selectionAndPath } from "../testing/tree";
import { PASTED_LINE_MAX_LENGTH, PasteCommand } from "./clipboard";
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

const paste = (columnId?: string) =>
  new PasteCommand(commandMap.PasteWithKeyboard, columnId === undefined ? {} : { columnId });

afterEach(() => {
  setHostTransport(undefined);
  vi.restoreAllMocks();
});

describe("PasteCommand", () => {
  const three = "- [ ] x\n- [ ] y\n- [ ] z";

  it.each([
    ["after the selected middle row", { selection: ["B"] }, undefined, ["A", "B", "x", "y", "z", "C"]],
    [
      "after the last of the first and last rows",
      { selection: ["C", "A"] },
      undefined,
      ["A", "B", "C", "x", "y", "z"],
    ],
    ["at the end of the column named", { selection: ["A"] }, "root", ["A", "B", "C", "x", "y", "z"]],
    [
      "while editing, after the edited row",
      { selection: ["A"], editing: "A" },
      undefined,
      ["A", "x", "y", "z", "B", "C"],
    ],
  ])("places the top-level items %s", async (_, arrangement, columnId, expected) => {
    const store = clipboardStore();
    clipboardHost({ read: async () => three });
    arrange(store, arrangement);
    await run(store, paste(columnId));
    expect(childNames(store, "root")).toEqual(expected);
  });

  it("gives the first keys to items pasted into an empty column from its menu", async () => {
    const store = clipboardStore();
    clipboardHost({ read: async () => three });
    arrange(store, { path: ["B", "B1", "B1a"] });
    await run(store, paste(idOf("B1a")));
    expect(store.pool.getItemsByParentId(idOf("B1a")).map(({ text, position }) => [text, position])).toEqual([
      ["x", "a0"],
      ["y", "a1"],
      ["z", "a2"],
    ]);
  });

  it("builds the tree with fresh ids and keys, unselected, in one undo step", async () => {
    const store = clipboardStore();
    const host = clipboardHost({ read: async () => "- [X] top\n  - [ ] one\n    - [x] deep\n  - [ ] two" });
    arrange(store, { selection: ["C"] });
    await run(store, paste());
    const [top] = store.pool.getItemsByParentId("root").slice(3);
    expect(top).toMatchObject({ text: "top", finished: true, finishedAt: null, parent_id: "root" });
    expect(top.createdAt).toEqual(top.updatedAt);
    const children = store.pool.getItemsByParentId(top.id);
    expect(children.map(({ text, position }) => [text, position])).toEqual([
      ["one", "a0"],
      ["two", "a1"],
    ]);
    expect(store.pool.getItemsByParentId(children[0].id)).toMatchObject([
      { text: "deep", finished: true, finishedAt: null, position: "a0" },
    ]);
    expect(selectionAndPath(store)).toEqual({ selection: ["C"], path: [] });
    expect(store.transactions.undoStack).toHaveLength(1);
    expect(host.saves).toHaveLength(1);
    store.transactions.undo();
    expect(store.pool.items).toHaveLength(6);
  });

  it("adds a long paste a slice per task, between which the page runs, as one undo step and one save", async () => {
    const store = clipboardStore();
    const lines = Array.from({ length: 1201 }, (_, at) => "- [ ] line " + at);
    const host = clipboardHost({ read: async () => lines.join("\n") });
    arrange(store, { selection: ["C"] });
    const slices: number[] = [];
    const seenBetween: number[] = [];
    const stop = observe(store.pool.items, (change) => {
      if (change.type !== "splice") return;
      slices.push(change.addedCount);
      // Queued now, so it runs in the first task after this slice's.
      setTimeout(() => seenBetween.push(store.pool.items.length));
    });
    store.commands.executeCommand(paste());
    for (let turn = 0; turn < 12; turn++) await settle();
    stop();
    expect(slices).toEqual([25, 500, 500, 176]);
    expect(seenBetween).toEqual([31, 531, 1031, 1207]);
    expect(childNames(store, "root")).toEqual(["A", "B", "C", ...lines.map((line) => line.slice(6))]);
    const stamps = new Set(store.pool.items.slice(6).map((item) => item.createdAt!.getTime()));
    expect(stamps.size).toBe(1);
    expect(store.transactions.undoStack).toHaveLength(1);
    expect(host.saves).toHaveLength(1);
    expect(host.saves[0]).toBe(store.pool.poolToJSON());
    const pasted = store.pool.items.slice(6).map((item) => item.id);
    // Undo and redo take it back and bring it again a slice a task too, each one step and one save.
    store.transactions.undo();
    expect(store.pool.items).toHaveLength(707);
    for (let turn = 0; turn < 8; turn++) await settle();
    expect(store.pool.items).toHaveLength(6);
    expect(store.transactions.redoStack).toHaveLength(1);
    expect(host.saves).toHaveLength(2);
    expect(host.saves.at(-1)).toBe(store.pool.poolToJSON());
    store.transactions.redo();
    expect(store.pool.items).toHaveLength(506);
    for (let turn = 0; turn < 8; turn++) await settle();
    // In the pasted order, in the column and in the document.
    expect(store.pool.items.slice(6).map((item) => item.id)).toEqual(pasted);
    expect(childNames(store, "root")).toEqual(["A", "B", "C", ...lines.map((line) => line.slice(6))]);
    expect(store.transactions.undoStack).toHaveLength(1);
    expect(host.saves).toHaveLength(3);
    expect(host.saves.at(-1)).toBe(store.pool.poolToJSON());
  });

  it("brings back the selection and path with the last slice of a long paste's undo and redo, before a waiting command runs", async () => {
    const store = clipboardStore();
    const lines = Array.from({ length: 600 }, (_, at) => "- [ ] line " + at);
    clipboardHost({ read: async () => lines.join("\n") });
    arrange(store, { selection: ["C"] });
    await run(store, paste());
    const steps = [
      // The undo brings back those of before the paste; the redo those of before the undo.
      { take: () => store.transactions.undo(), after: { selection: ["B1"], path: ["B"] }, expected: 6 },
      {
        take: () => store.transactions.redo(),
        after: { selection: ["A"], path: ["B", "B1"] },
        expected: 606,
      },
    ];
    const restored = [
      { selection: ["C"], path: [] },
      { selection: ["B1"], path: ["B"] },
    ];
    for (const [at, { take, after, expected }] of steps.entries()) {
      arrange(store, after);
      take();
      const seenByNext: unknown[] = [];
      store.transactions.whenIdle(() => seenByNext.push(selectionAndPath(store)));
      for (let turn = 0; turn < 8; turn++) await settle();
      expect(store.pool.items).toHaveLength(expected);
      expect(seenByNext).toEqual([restored[at]]);
      expect(selectionAndPath(store)).toEqual(restored[at]);
    }
  });

  it("pastes back what a cut took, as the same tree", async () => {
    const store = clipboardStore();
    let clipboard = "";
    clipboardHost({ read: async () => clipboard, write: async (text) => void (clipboard = text) });
    arrange(store, { selection: ["B"] });
    await run(store, cut());
    await run(store, paste());
    const [, pasted] = store.pool.getItemsByParentId("root");
    expect(pasted.text).toBe("B");
    expect(store.pool.getItemsByParentId(pasted.id).map((item) => [item.text, item.finished])).toEqual([
      ["B1", true],
      ["B2", false],
    ]);
    expect(clipboard).toBe(bText);
  });

  it("pastes a copied folder holding an empty-text item as the same tree", async () => {
    const store = createStore();
    const items = buildTree(store, { G: { E: { E1: {}, E2: {} }, F: {} }, H: {} });
    store.transactions.transaction(() => items.E.updateText(""), commandMap.ChangeTextWithKeyboard);
    let clipboard = "";
    clipboardHost({ read: async () => clipboard, write: async (text) => void (clipboard = text) });
    arrange(store, { selection: ["G"] });
    await run(store, copy());
    await run(store, paste());
    /** The subtree as [text, children], so that the whole shape is compared. */
    const shape = (id: string): unknown[] =>
      store.pool.getItemsByParentId(id).map((item) => [item.text, shape(item.id)]);
    const [original, pasted, last] = store.pool.getItemsByParentId("root");
    expect([original.text, pasted.text, last.text]).toEqual(["G", "G", "H"]);
    expect(shape(pasted.id)).toEqual(shape(original.id));
    expect(shape(pasted.id)).toEqual([
      [
        "",
        [
          ["E1", []],
          ["E2", []],
        ],
      ],
      ["F", []],
    ]);
  });

  it("replaces a lone surrogate, so that the document still saves", async () => {
    const store = clipboardStore();
    const host = clipboardHost({ read: async () => "- [ ] broken \ud83d here" });
    arrange(store, { selection: ["C"] });
    await run(store, paste());
    expect(childNames(store, "root")[3]).toBe("broken \ufffd here");
    expect(JSON.parse(host.saves[0])).toHaveLength(7);
  });

  it.each([
    ["an empty clipboard", async () => "", [], "Failed to commit transaction"],
    ["a clipboard without text", async () => null, [], "Failed to commit transaction"],
    [
      "text without a check-list line",
      async () => "milk\neggs",
      ["A"],
      "No operations to commit, trigger: PasteWithKeyboard",
    ],
    ["no place to paste", async () => three, [], "No operations to commit, trigger: PasteWithKeyboard"],
  ])("inserts nothing and records nothing for %s", async (_, read, selection, failure) => {
    const store = clipboardStore();
    const host = clipboardHost({ read });
    const error = consoleErrors();
    arrange(store, { selection });
    // With nothing selected the keyboard's paste is refused; the column menu names a missing column.
    await run(store, selection.length > 0 ? paste() : paste(idOf("Z")));
    expect(store.pool.items).toHaveLength(6);
    expect(store.transactions.undoStack).toHaveLength(0);
    expect(host.saves).toEqual([]);
    expect(error.mock.calls).toEqual([[asyncFailure, new Error(failure)]]);
  });

  const longLine = (length: number) => "- [ ] " + "x".repeat(length - 6);
  it.each([
    ["a line of the longest length", longLine(PASTED_LINE_MAX_LENGTH), true],
    [
      "a line ended by CR LF, the CR left out",
      "- [ ] y\r\n" + longLine(PASTED_LINE_MAX_LENGTH) + "\r\n",
      true,
    ],
    ["a line one character longer", "- [ ] y\n" + longLine(PASTED_LINE_MAX_LENGTH + 1), false],
  ])("takes or refuses whole %s, and says why it refuses", async (_, text, taken) => {
    const store = clipboardStore();
    const host = clipboardHost({ read: async () => text });
    consoleErrors();
    arrange(store, { selection: ["C"] });
    await run(store, paste());
    expect(store.pool.items.length).toBe(taken ? 6 + text.split("\n").filter(Boolean).length : 6);
    expect(store.transactions.undoStack).toHaveLength(taken ? 1 : 0);
    expect(host.saves).toHaveLength(taken ? 1 : 0);
    expect(store.ui.pasteRefusal).toEqual(
      taken
        ? null
        : { reason: "One of its lines holds 100,001 characters; a pasted line holds at most 100,000." },
    );
  });

  it.each([
    [
      "plain lines",
      "Milk\nEggs\nBread",
      0,
      { reason: '3 lines are not check-list lines ("- [ ] text") and were left out.', partly: false },
    ],
    [
      "one plain line among check-list lines",
      "- [ ] Milk\nEggs\n- [x] Bread",
      2,
      { reason: '1 line is not a check-list line ("- [ ] text") and was left out.', partly: true },
    ],
    ["check-list lines and blank ones", "- [ ] Milk\n\n- [ ] Eggs\n", 2, null],
  ])(
    "says what a paste of %s left out; the file stays as it was when nothing is taken",
    async (_, text, taken, notice) => {
      const store = clipboardStore();
      const host = clipboardHost({ read: async () => text });
      consoleErrors();
      arrange(store, { selection: ["C"] });
      await run(store, paste());
      expect(store.pool.items.length).toBe(6 + taken);
      expect(store.transactions.undoStack).toHaveLength(taken > 0 ? 1 : 0);
      expect(host.saves).toHaveLength(taken > 0 ? 1 : 0);
      expect(store.ui.pasteRefusal).toEqual(notice);
    },
  );

  it("logs a failed read and inserts nothing", async () => {
    const store = clipboardStore();
    clipboardHost({ read: () => Promise.reject("no access") });
    const error = consoleErrors();
    arrange(store, { selection: ["A"] });
    await run(store, paste());
    expect(store.pool.items).toHaveLength(6);
    expect(store.transactions.transactionType).toBe("none");
    expect(error.mock.calls).toEqual([
      ["Failed to paste:", "no access"],
      [asyncFailure, "no access"],
    ]);
  });

  it("keeps its transaction open while it waits; a later change waits its turn", async () => {
    const store = clipboardStore();
    const reading = deferred<string | null>();
    clipboardHost({ read: () => reading.promise });
    arrange(store, { selection: ["A"] });
    store.commands.executeCommand(paste());
    await settle();
    expect(store.transactions.transactionType).toBe("transaction");
    store.transactions.transaction(
      () => store.pool.getItemById(idOf("C"))!.updateText("C changed"),
      commandMap.ChangeTextWithKeyboard,
    );
    expect(childNames(store, "root")).toEqual(["A", "B", "C"]);
    reading.resolve("- [ ] pasted");
    await settle();
    expect(childNames(store, "root")).toEqual(["A", "pasted", "B", "C changed"]);
    expect(store.transactions.undoStack.map((record) => record.trigger?.name)).toEqual([
      "PasteWithKeyboard",
      "ChangeTextWithKeyboard",
    ]);
  });
});
