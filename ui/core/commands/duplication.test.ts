import { observe } from "mobx";
import { createStore, settle } from "../testing/store";
import { arrange, buildTree, childNames, idOf, idsOf, type Arrangement } from "../testing/tree";
import { DuplicateSelectionCommand } from "./duplication";
import { UndoCommand } from "./history";
import { commandMap } from "./trigger-table";

// A, B, C, F (F1, F2 (F2a), F3)
const tree = { A: {}, B: {}, C: {}, F: { F1: {}, F2: { F2a: {} }, F3: {} } };

const ctrlD = () => new DuplicateSelectionCommand(commandMap.DuplicateSelectionWithKeyboard);

function storeWith(arrangement: Arrangement) {
  const store = createStore();
  const items = buildTree(store, tree);
  arrange(store, arrangement);
  return { store, items };
}

describe("duplicating the selection", () => {
  it.each<[string, Arrangement, string, string[], Record<string, string>]>([
    ["the middle row", { selection: ["B"], path: ["B"] }, "root", ["A", "B", "B", "C", "F"], { B: "a1V" }],
    [
      "two rows apart",
      { selection: ["C", "A"], path: ["C"] },
      "root",
      ["A", "B", "C", "A", "C", "F"],
      { A: "a2G", C: "a2V" },
    ],
    ["the bottom row", { selection: ["F"], path: ["F"] }, "root", ["A", "B", "C", "F", "F"], { F: "a4" }],
    [
      "while editing",
      { selection: ["F2"], path: ["F", "F2"], editing: "F2" },
      "F",
      ["F1", "F2", "F2", "F3"],
      { F2: "a1V" },
    ],
  ])("%s places the copies below the lowest selected row", async (_, start, column, rows, keys) => {
    const { store } = storeWith(start);
    const count = store.pool.items.length;
    store.commands.executeCommand(ctrlD());
    await settle();
    expect(childNames(store, column)).toEqual(rows);
    const copies = store.pool.items
      .slice(count)
      .filter((item) => item.text in keys && item.parent_id !== idOf("F2"));
    expect(Object.fromEntries(copies.map((item) => [item.text, item.position]))).toEqual(keys);
    for (const copy of copies) expect(copy.id).not.toBe(idOf(copy.text));
    expect([store.ui.selection.slice(), store.ui.path.slice()]).toEqual([
      idsOf(start.selection!),
      idsOf(start.path!),
    ]);
    expect(store.transactions.undoStack).toHaveLength(1);
  });

  it("copies a folder's subtree depth first, with fresh keys, ids and stamps, without trashed children", async () => {
    const { store, items } = storeWith({ selection: ["F"], path: ["F"] });
    const finishedAt = new Date("2024-05-06T07:08:09.010Z");
    store.transactions.transaction(() => {
      items.F1.updatePosition("a5");
      items.F3.updatePosition("a7");
      items.F3.updateFinished(true);
      items.F3.updateField("finishedAt", finishedAt);
      store.pool.addItem({ id: idOf("Ft"), parent_id: idOf("F"), position: "a6", text: "Ft", extra: 1 });
      store.pool.trashItemById(idOf("Ft"));
      store.pool.addItem({ id: idOf("Fx"), parent_id: idOf("F"), position: "a8", text: "Fx", extra: 1 });
    }, commandMap.MoveSelectionDownWithKeyboard);
    const count = store.pool.items.length;
    const copiedAt = new Date("2030-01-01T00:00:00.000Z");
    vi.useFakeTimers({ toFake: ["Date"], now: copiedAt });
    store.commands.executeCommand(ctrlD());
    vi.useRealTimers();
    await settle();

    const copies = store.pool.items.slice(count);
    const parentName = (id: string) => copies.find((copy) => copy.id === id)?.text + "'";
    expect(
      copies.map((copy) => [
        copy.text,
        copy.parent_id === "root" ? "root" : parentName(copy.parent_id),
        copy.position,
      ]),
    ).toEqual([
      ["F", "root", "a4"],
      ["F2", "F'", "a0"],
      ["F2a", "F2'", "a0"],
      ["F1", "F'", "a1"],
      ["F3", "F'", "a2"],
      ["Fx", "F'", "a3"],
    ]);
    const f3 = copies.find((copy) => copy.text === "F3")!;
    expect(f3.toPlain()).toMatchObject({ finished: true, finishedAt, trashed: false, trashedAt: null });
    expect(f3.finishedAt).not.toBe(items.F3.finishedAt);
    for (const copy of copies) {
      expect([copy.createdAt, copy.updatedAt]).toEqual([copiedAt, copiedAt]);
      expect(Object.keys(copy.toPlain())).not.toContain("extra");
    }
    expect(new Set(copies.map((copy) => copy.id)).size).toBe(6);

    store.commands.executeCommand(new UndoCommand(commandMap.UndoWithKeyboard));
    expect(store.pool.items.length).toBe(count);
  });

  it("copies nothing for a selection whose column is not shown, and says so", async () => {
    const { store } = storeWith({ selection: ["F1"], path: [] });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    store.commands.executeCommand(ctrlD());
    await settle();
    expect(error.mock.calls).toEqual([
      [
        "Erreur lors de l'exécution de la commande asynchrone en transaction:",
        new Error("No operations to commit, trigger: DuplicateSelectionWithKeyboard"),
      ],
    ]);
    expect(store.transactions.transactionType).toBe("none");
    error.mockRestore();
  });

  it("adds a large copy a slice per task, as one undo step", async () => {
    const { store } = storeWith({ selection: ["F"], path: ["F"] });
    const many: Record<string, Record<string, never>> = {};
    for (let at = 0; at < 1200; at++) many["M" + at] = {};
    store.transactions.transaction(() => {
      for (const name of Object.keys(many))
        store.pool.addItem({ id: idOf(name), parent_id: idOf("F3"), position: "a" + name, text: name });
    }, commandMap.CreateItemWithKeyboard);
    const count = store.pool.items.length;
    const slices: number[] = [];
    const stop = observe(
      store.pool.items,
      (change) => void (change.type === "splice" && slices.push(change.addedCount)),
    );
    store.commands.executeCommand(ctrlD());
    expect(slices).toEqual([25]);
    for (let turn = 0; turn < 6; turn++) await settle();
    stop();
    expect(slices).toEqual([25, 500, 500, 180]);
    expect(store.pool.items.length).toBe(count + 1205);
    const undoSteps = store.transactions.undoStack.length;
    store.commands.executeCommand(new UndoCommand(commandMap.UndoWithKeyboard));
    // Taken back a slice a task as well, as one step.
    expect(store.pool.items.length).toBe(count + 1205 - 500);
    for (let turn = 0; turn < 6; turn++) await settle();
    expect(store.pool.items.length).toBe(count);
    expect(store.transactions.undoStack).toHaveLength(undoSteps - 1);
  });
});
