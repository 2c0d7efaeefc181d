import { createStore } from "../testing/store";
import { arrange, buildTree, idOf, selectionAndPath, type Arrangement } from "../testing/tree";
import { ChangeFinishedCommand, ToggleFinishedCommand } from "./finishing";
import { commandMap } from "./trigger-table";

// A, B (B1, B2), C, D
const tree = { A: {}, B: { B1: {}, B2: {} }, C: {}, D: {} };
const longAgo = new Date("2020-01-01T00:00:00.000Z");

/** A store with `finished` items finished long ago. */
function storeWith(finished: string[], arrangement: Arrangement) {
  const store = createStore();
  const items = buildTree(store, tree);
  if (finished.length > 0) {
    store.transactions.transaction(() => {
      for (const name of finished) {
        items[name].updateField("finished", true);
        items[name].updateField("finishedAt", longAgo);
      }
    }, commandMap.ToggleFinishedWithKeyboard);
    store.transactions.clearStacks();
  }
  arrange(store, arrangement);
  return { store, items };
}

const checkBox = (name: string, value: boolean) =>
  new ChangeFinishedCommand(commandMap.ChangeFinishedWithMouse, { itemId: idOf(name), value });
const space = () => new ToggleFinishedCommand(commandMap.ToggleFinishedWithKeyboard);

describe("finishing items", () => {
  it.each<[string, () => ChangeFinishedCommand | ToggleFinishedCommand, string[], Arrangement, string[]]>([
    ["a check box ticked", () => checkBox("C", true), [], { selection: ["A"], path: ["A"] }, ["C"]],
    ["a check box cleared", () => checkBox("C", false), ["C", "D"], {}, ["D"]],
    [
      "a check box ticked while another item is edited",
      () => checkBox("C", true),
      [],
      { selection: ["A"], editing: "A" },
      ["C"],
    ],
    [
      "space on two finished and one open",
      space,
      ["A", "C"],
      { selection: ["A", "C", "D"] },
      ["A", "C", "D"],
    ],
    ["space on all finished", space, ["A", "C", "D"], { selection: ["C", "A"] }, ["D"]],
    ["space on a folder", space, [], { selection: ["B"], path: ["B"] }, ["B"]],
  ])("by %s", (_, build, finished, start, after) => {
    const { store, items } = storeWith(finished, start);
    const now = new Date("2030-06-01T12:00:00.000Z");
    vi.useFakeTimers({ toFake: ["Date"], now });
    store.commands.executeCommand(build());
    vi.useRealTimers();
    const finishedNow = Object.values(items).filter((item) => item.finished);
    expect(finishedNow.map((item) => item.text)).toEqual(after);
    for (const item of Object.values(items)) {
      if (item.updatedAt!.getTime() !== now.getTime()) continue;
      // Every item the command touched: a fresh finish time when finished, none when open.
      expect(item.finishedAt).toEqual(item.finished ? now : null);
    }
    expect(store.transactions.undoStack).toHaveLength(1);
    expect({ ...selectionAndPath(store), editing: store.ui.editingItemId }).toEqual({
      selection: start.selection ?? [],
      path: start.path ?? [],
      editing: start.editing ? idOf(start.editing) : null,
    });
  });

  it("gives items finished already a fresh finish time when finishing the others", () => {
    const { store, items } = storeWith(["A"], { selection: ["A", "C"] });
    store.commands.executeCommand(space());
    expect(items.A.finishedAt!.getTime()).toBeGreaterThan(longAgo.getTime());
    expect(items.A.finishedAt).toBe(items.A.updatedAt);
  });

  it("passes over selected ids that name no item", () => {
    const { store } = storeWith(["A"], { selection: ["A", "Z"] });
    store.commands.executeCommand(space());
    expect(store.pool.getItemById(idOf("A"))!.finished).toBe(false);
  });

  it.each([
    ["a check box of an item not in the pool", () => checkBox("Z", true), "ChangeFinishedWithMouse"],
    ["space on a selection of missing items", space, "ToggleFinishedWithKeyboard"],
  ])("changes nothing for %s, and says so", (_, build, trigger) => {
    const { store } = storeWith([], { selection: ["Z"] });
    expect(() => store.commands.executeCommand(build())).toThrow(
      new Error("No operations to commit, trigger: " + trigger),
    );
    expect(store.transactions.undoStack).toHaveLength(0);
  });
});
