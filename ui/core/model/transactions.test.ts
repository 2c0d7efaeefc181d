import { runInAction } from "mobx";
import { setHostTransport, type HostTransport } from "../../host/bridge";
import { commandMap, type Trigger } from "../commands/trigger-table";
import { addItems, createStore, deferred, settle, testId } from "../testing/store";

const a = testId("a");
const b = testId("b");
const c = testId("c");
type Store = ReturnType<typeof createStore>;

function edit(store: Store, body: () => void, trigger: Trigger = commandMap.ChangeTextWithKeyboard) {
  return store.transactions.transaction(body, trigger);
}

function select(store: Store, selection: string[], path: string[]) {
  runInAction(() => {
    store.ui.selection.replace(selection);
    store.ui.path.replace(path);
  });
}

/** A host that records its calls and answers every one with nothing. */
function fakeHost() {
  const calls: { name: string; args?: Record<string, unknown> }[] = [];
  const transport: HostTransport = {
    platform: "windows",
    invoke: async (name, args) => void calls.push({ name, args }),
    listen: async () => () => {},
  };
  setHostTransport(transport);
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  return calls;
}

afterEach(() => {
  setHostTransport(undefined);
  vi.restoreAllMocks();
});

describe("commits and the stacks", () => {
  it("keeps the record's operations, trigger and the selection and path of its beginning", () => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    select(store, [a], [a]);
    const record = edit(store, () => {
      item.updateText("Milk");
      select(store, [], []);
    })!;
    expect(record.trigger).toBe(commandMap.ChangeTextWithKeyboard);
    expect([record.selection, record.path]).toEqual([[a], [a]]);
    expect(record.operations[0]).toEqual({
      type: "update",
      itemId: a,
      property: "text",
      oldValue: "",
      newValue: "Milk",
    });
    expect(store.transactions.undoStack.at(-1)).toBe(record);
    expect(store.transactions.transactionType).toBe("none");
  });

  it("empties the redo stack on a new command; a redo keeps the rest of it", () => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    edit(store, () => item.updateText("one"));
    edit(store, () => item.updateText("two"));
    store.transactions.undo();
    store.transactions.undo();
    expect([store.transactions.undoStack.length, store.transactions.redoStack.length]).toEqual([1, 2]);
    store.transactions.redo();
    expect([store.transactions.undoStack.length, store.transactions.redoStack.length]).toEqual([2, 1]);
    expect(item.text).toBe("one");
    edit(store, () => item.updateText("three"));
    expect([store.transactions.canUndo, store.transactions.canRedo]).toEqual([true, false]);
  });

  it("fails a commit without operations, naming the row, and closes the transaction", () => {
    const store = createStore();
    expect(() => edit(store, () => {}, commandMap.PasteWithKeyboard)).toThrow(
      new Error("No operations to commit, trigger: PasteWithKeyboard"),
    );
    expect(store.transactions.transactionType).toBe("none");
    expect(addItems(store, { id: a })).toHaveLength(1);
  });

  it('commits a "file" transaction without operations and files it nowhere', () => {
    const store = createStore();
    addItems(store, { id: a });
    const record = store.transactions.transaction(() => {}, commandMap.clearPool, "file");
    expect(record?.operations).toEqual([]);
    store.transactions.transaction(() => store.pool.clear(), commandMap.clearPool, "file");
    expect(store.transactions.undoStack).toHaveLength(1);
  });

  it("drops a commit the body cancelled, and forgets the request at the next begin", () => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    const cancelled = edit(store, () => {
      item.updateText("pasted");
      store.transactions.cancelCurrentTransactionFromExecution();
    });
    expect(cancelled).toBeUndefined();
    expect(store.transactions.undoStack).toHaveLength(1);
    runInAction(() => store.transactions.cancelCurrentTransactionFromExecution());
    expect(edit(store, () => item.updateText("kept"))).toBeDefined();
  });

  it("refuses to commit or begin out of turn", () => {
    const store = createStore();
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => store.transactions.commitTransaction()).toThrow(new Error("Not in transaction"));
    expect(log.mock.calls.map((call) => call[0])).toEqual(["trigger", "recordOperations"]);
    store.transactions.beginTransaction(commandMap.PasteWithKeyboard);
    expect(() => store.transactions.beginTransaction(commandMap.UndoWithKeyboard)).toThrow(/already open/);
    expect(store.transactions.trigger).toBe(commandMap.PasteWithKeyboard);
  });
});

describe("undo and redo", () => {
  it("gives a trashed item back its exact parent, flags and stamps", () => {
    const store = createStore();
    const [, task] = addItems(store, { id: a }, { id: b, parent_id: a });
    const before = task.toPlain();
    edit(store, () => store.pool.trashItemByItem(task), commandMap.DeleteWithKeyboard);
    store.transactions.undo();
    expect(task.toPlain()).toEqual(before);
    store.transactions.redo();
    expect([task.parent_id, task.trashed]).toEqual(["trash", true]);
  });

  it("brings removed items back as they were, every field and key, at their places in pool order", () => {
    const store = createStore();
    addItems(store, { id: a, position: "a0", text: "cut", extra: 1 }, { id: b, position: "a1" });
    const old = store.pool.getItemById(a)!.toPlain();
    edit(store, () => store.pool.removeItemById(a), commandMap.CutWithKeyboard);
    store.transactions.undo();
    const back = store.pool.getItemById(a)!;
    expect(store.pool.items.map((item) => item.id)).toEqual([a, b]);
    expect(back.toPlain()).toEqual(old);
    expect(back.createdAt).toBe(old.createdAt);
  });

  it("restores the selection and path of before the command; redo those of the undo", () => {
    const store = createStore();
    addItems(store, { id: a }, { id: b });
    select(store, [a], [a]);
    edit(store, () => store.pool.trashItemById(a), commandMap.DeleteWithKeyboard);
    select(store, [b], [b]);
    store.transactions.undo();
    expect([store.ui.selection.slice(), store.ui.path.slice()]).toEqual([[a], [a]]);
    select(store, [], []);
    store.transactions.redo();
    expect([store.ui.selection.slice(), store.ui.path.slice()]).toEqual([[b], [b]]);
  });

  it("does nothing on an empty stack", () => {
    const store = createStore();
    store.transactions.undo();
    store.transactions.redo();
    expect(store.transactions.transactionType).toBe("none");
  });

  it("fails an inverse that changes nothing, and the record is gone", () => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    edit(store, () => item.updateText("x"));
    store.transactions.transaction(() => store.pool.removeItemByItem(item), commandMap.clearPool, "file");
    expect(() => store.transactions.undo()).toThrow(
      new Error("No operations to commit, trigger: applyInverse"),
    );
    expect(store.transactions.undoStack).toHaveLength(1);
  });
});

describe("a failing body", () => {
  it.each([
    ["a field write", (store: Store) => store.pool.items[0].updateText("half done")],
    ["an addition", (store: Store) => store.pool.addItem({ id: c })],
    ["a trashing", (store: Store) => store.pool.trashItemById(a)],
    ["a removal", (store: Store) => store.pool.removeItemById(b)],
  ])("takes %s back before its error goes on; nothing is filed or saved", (_, act) => {
    const calls = fakeHost();
    const store = createStore();
    addItems(store, { id: a, text: "whole" }, { id: b });
    const before = store.pool.items.map((item) => [item.id, item.text, item.parent_id, item.trashed]);
    calls.length = 0;
    expect(() =>
      edit(store, () => {
        act(store);
        throw new Error("body failed");
      }),
    ).toThrow("body failed");
    const after = store.pool.items.map((item) => [item.id, item.text, item.parent_id, item.trashed]);
    expect(after).toEqual(expect.arrayContaining(before));
    expect(after).toHaveLength(before.length);
    expect(store.transactions.undoStack).toHaveLength(1);
    expect(store.transactions.transactionType).toBe("none");
    expect(calls).toEqual([]);
  });

  it("takes back the changes of an asynchronous body that fails after its wait", async () => {
    const store = createStore();
    const [item] = addItems(store, { id: a, text: "whole" });
    const wait = deferred();
    const running = store.transactions.transactionAsync(async () => {
      runInAction(() => item.updateText("half"));
      await wait.promise;
      throw new Error("clipboard failed");
    }, commandMap.PasteWithKeyboard);
    expect(item.text).toBe("half");
    wait.resolve();
    await expect(running).rejects.toThrow("clipboard failed");
    expect(item.text).toBe("whole");
  });

  it('fails an asynchronous transaction whose commit was cancelled with "Failed to commit transaction"', async () => {
    const store = createStore();
    const running = store.transactions.transactionAsync(async () => {
      runInAction(() => store.transactions.cancelCurrentTransactionFromExecution());
    }, commandMap.PasteWithKeyboard);
    await expect(running).rejects.toThrow(new Error("Failed to commit transaction"));
  });
});

describe("the automatic save", () => {
  it.each([
    ["an edit", (store: Store) => edit(store, () => store.pool.items[0].updateText("saved"))],
    ["an undo", (store: Store) => store.transactions.undo()],
    [
      "a file transaction",
      (store: Store) => store.transactions.transaction(() => {}, commandMap.clearPool, "file"),
    ],
  ])("starts after %s, once the commit has returned", async (_, act) => {
    const calls = fakeHost();
    const store = createStore();
    addItems(store, { id: a });
    // The save of that first commit ends before the next starts: one save per document at a time.
    for (let turn = 0; turn < 8; turn++) await settle();
    calls.length = 0;
    act(store);
    expect(calls).toEqual([]);
    for (let turn = 0; turn < 8; turn++) await settle();
    expect(calls.map((call) => [call.name, call.args?.filePath, call.args?.write])).toEqual([
      ["save_document_changes", store.file.currentFile, true],
    ]);
    expect(store.file.lastUpdateDate).toBeInstanceOf(Date);
  });

  it("is refused while no document is open, and never tried outside the host", () => {
    const calls = fakeHost();
    const closed = createStore({ open: false });
    calls.length = 0; // the settings load
    addItems(closed, { id: a });
    setHostTransport(undefined);
    const open = createStore();
    addItems(open, { id: a });
    expect(calls).toEqual([]);
  });
});
