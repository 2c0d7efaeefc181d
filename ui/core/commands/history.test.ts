import { runInAction } from "mobx";
import { HostRecords } from "../../documents/testing/fake-host";
import { setHostTransport } from "../../host/bridge";
import type { RootStore } from "../../shell/root-store";
import { createStore, testId } from "../testing/store";
import { arrange, buildTree, enterContext, idOf, pressedRow, selectionAndPath } from "../testing/tree";
import { CutCommand } from "./clipboard";
import type { AsyncCommand, Command } from "./command";
import { DeleteCommand } from "./deletion";
import { MoveSelectionWithDragCommand } from "./drag-drop";
import { ToggleFinishedCommand } from "./finishing";
import { RedoCommand, UndoCommand } from "./history";
import { SelectCommand } from "./selection";
import { commandMap } from "./trigger-table";

const undo = () => new UndoCommand(commandMap.UndoWithKeyboard);
const redo = () => new RedoCommand(commandMap.RedoWithKeyboard);
const click = (name: string) => new SelectCommand(commandMap.SelectWithLeftClick, { itemId: idOf(name) });

function storeWithOneChange() {
  const store = createStore();
  const items = buildTree(store, { A: {}, B: {}, C: {} });
  arrange(store, { selection: ["A"], path: ["A"] });
  store.commands.executeCommand(new ToggleFinishedCommand(commandMap.ToggleFinishedWithKeyboard));
  return { store, items };
}

describe("undo and redo", () => {
  it("undo skips later selections and restores the change's; redo restores the one at the undo", () => {
    const { store, items } = storeWithOneChange();
    store.commands.executeCommand(click("B"));
    store.commands.executeCommand(click("C"));
    store.commands.executeCommand(undo());
    expect([items.A.finished, selectionAndPath(store)]).toEqual([false, { selection: ["A"], path: ["A"] }]);
    store.commands.executeCommand(click("B"));
    store.commands.executeCommand(redo());
    expect([items.A.finished, selectionAndPath(store)]).toEqual([true, { selection: ["C"], path: ["C"] }]);
    expect([store.transactions.undoStack.length, store.transactions.redoStack.length]).toEqual([1, 0]);
  });

  it.each(["none", "dialog", "contextmenu", "edition"] as const)("runs in the context %s", (context) => {
    const { store, items } = storeWithOneChange();
    enterContext(store, context, "B");
    store.commands.executeCommand(undo());
    expect(items.A.finished).toBe(false);
    enterContext(store, context, "B");
    store.commands.executeCommand(redo());
    expect(items.A.finished).toBe(true);
  });

  it("runs while the shortcuts overlay is shown", () => {
    const { store, items } = storeWithOneChange();
    store.ui.updateShowHelp(true);
    store.commands.executeCommand(undo());
    expect(items.A.finished).toBe(false);
  });

  it("does nothing with empty stacks", () => {
    const store = createStore();
    buildTree(store, { A: {} });
    runInAction(() => store.ui.selection.replace([idOf("A")]));
    expect(undo().canExecute(store)).toBe(false);
    expect(redo().canExecute(store)).toBe(false);
    store.commands.executeCommand(undo());
    store.commands.executeCommand(redo());
    expect(selectionAndPath(store)).toEqual({ selection: ["A"], path: [] });
  });
});

describe("undo gives back exactly what the change took", () => {
  // A, B (B1, B2), C, with dates stored long ago and a further key on B1, as read from a file.
  function storedDocument() {
    const at = (day: number) => new Date(Date.UTC(2020, 0, day));
    const record = (name: string, parent: string, position: string, day: number) => ({
      id: idOf(name),
      parent_id: parent === "root" ? "root" : idOf(parent),
      position,
      text: name,
      finished: day % 2 === 0,
      finishedAt: day % 2 === 0 ? at(day + 1) : null,
      trashed: false,
      trashedAt: null,
      createdAt: at(day),
      updatedAt: at(day + 2),
    });
    const store = createStore();
    store.pool.loadRecords([
      record("A", "root", "a0", 1),
      record("B", "root", "a1", 2),
      { ...record("B1", "B", "a0", 3), colour: "red" },
      record("B2", "B", "a1", 4),
      record("C", "root", "a2", 5),
    ]);
    return store;
  }

  /** Saves land in `saved`, as the host would write them from the records it keeps by rank. */
  function savingHost() {
    const records = new HostRecords();
    const saved: string[] = [];
    setHostTransport({
      platform: "linux",
      invoke: async (name, args) => {
        if (name === "plugin:clipboard-manager|write_text") return;
        if (name !== "save_document_changes") throw new Error("unexpected host command " + name);
        const text = records.apply(args!);
        if (text !== null) saved.push(text);
      },
      listen: async () => () => {},
    });
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "info").mockImplementation(() => {});
    return saved;
  }

  async function runAndSave(store: RootStore, saved: string[], command: Command | AsyncCommand) {
    const count = saved.length;
    store.commands.executeCommand(command);
    await vi.waitFor(() => expect(saved.length).toBeGreaterThan(count), { timeout: 2000, interval: 1 });
    return saved[saved.length - 1];
  }

  afterEach(() => {
    setHostTransport(undefined);
    vi.restoreAllMocks();
  });

  it.each<[string, (store: RootStore) => Command | AsyncCommand]>([
    [
      "a cut of a folder",
      (store) => {
        arrange(store, { selection: ["B"], path: ["B"] });
        return new CutCommand(commandMap.CutWithKeyboard);
      },
    ],
    [
      "a cut of rows in two places",
      (store) => {
        arrange(store, { selection: ["A", "C"], path: ["C"] });
        return new CutCommand(commandMap.CutWithKeyboard);
      },
    ],
    [
      "a delete",
      (store) => {
        arrange(store, { selection: ["B"], path: ["B"] });
        return new DeleteCommand(commandMap.DeleteWithKeyboard);
      },
    ],
    [
      "a drag move into a folder",
      (store) => {
        arrange(store, { selection: ["A"], path: ["A"] });
        runInAction(() => {
          store.ui.dragging = { ...pressedRow("A"), status: "drag" };
          store.ui.setHoveredItemId(idOf("B"), "in");
        });
        return new MoveSelectionWithDragCommand(commandMap.MoveSelectionWithDrag);
      },
    ],
  ])("%s: the saved file after undo, redo and undo again", async (_, command) => {
    const saved = savingHost();
    const store = storedDocument();
    const before = store.pool.poolToJSON();
    const changed = await runAndSave(store, saved, command(store));
    expect(changed).not.toBe(before);
    expect(await runAndSave(store, saved, undo())).toBe(before);
    expect(await runAndSave(store, saved, redo())).toBe(changed);
    expect(await runAndSave(store, saved, undo())).toBe(before);
    expect(store.pool.poolToJSON()).toBe(before);
  });

  it("puts back a long cut in its places and takes new items after it as before", async () => {
    const saved = savingHost();
    const store = createStore();
    const records = Array.from({ length: 1200 }, (_, at) => ({
      id: testId("n", at),
      parent_id: "root",
      position: "a" + String(at).padStart(4, "0"),
      text: "row " + at,
      createdAt: new Date(Date.UTC(2019, 5, 1, 0, at)),
      updatedAt: new Date(Date.UTC(2019, 6, 1, 0, at)),
    }));
    store.pool.loadRecords(records);
    const before = store.pool.poolToJSON();
    // Every other row: a run of removals that are no neighbours of one another.
    arrange(store, { selection: [], path: [] });
    runInAction(() =>
      store.ui.selection.replace(records.filter((_, at) => at % 2 === 1).map((one) => one.id)),
    );
    await runAndSave(store, saved, new CutCommand(commandMap.CutWithKeyboard));
    await vi.waitFor(() => expect(store.pool.items.length).toBe(600), { timeout: 2000, interval: 1 });
    expect(await runAndSave(store, saved, undo())).toBe(before);
    const count = saved.length;
    store.transactions.transaction(
      () => store.pool.addItem({ id: testId("z") }),
      commandMap.CreateItemWithKeyboard,
    );
    await vi.waitFor(() => expect(saved.length).toBeGreaterThan(count), { timeout: 2000, interval: 1 });
    expect(store.pool.items.at(-1)!.id).toBe(testId("z"));
    expect(store.pool.items.slice(0, -1).map((item) => item.id)).toEqual(records.map((one) => one.id));
  });
});
