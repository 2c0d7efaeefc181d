import { runInAction } from "mobx";
import { commandMap } from "../commands/trigger-table";
import {
  addItems,
  AsyncBodyCommand,
  BodyCommand,
  createStore,
  deferred,
  settle,
  testId,
} from "../testing/store";

const a = testId("a");
const b = testId("b");
const c = testId("c");
type Store = ReturnType<typeof createStore>;

/** One change to the item `a`, so that a transaction has something to commit. */
function touch(store: Store, text: string) {
  runInAction(() => store.pool.getItemById(a)!.updateText(text));
}

/** A text change to `a`, in a transaction of its own. */
function edit(store: Store, text: string, order: string[]) {
  store.transactions.transaction(
    () => (order.push(text), touch(store, text)),
    commandMap.ChangeTextWithKeyboard,
  );
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("one transaction at a time", () => {
  it("holds later transactions back until the open asynchronous one closes, then runs them in order", async () => {
    const store = createStore();
    const [item] = addItems(store, { id: a, text: "" });
    const clipboard = deferred();
    const order: string[] = [];
    const paste = store.transactions.transactionAsync(async () => {
      await clipboard.promise;
      runInAction(() => store.pool.addItem({ id: b, text: "pasted" }));
      order.push("paste");
    }, commandMap.PasteWithKeyboard);
    expect(store.transactions.transaction(() => item.updateText("typed"))).toBeUndefined();
    store.commands.executeCommand(
      new BodyCommand(commandMap.ChangeFinishedWithMouse, () => {
        order.push("check box");
        item.updateFinished(true);
      }),
    );
    store.transactions.undo();
    await settle();
    expect([item.text, item.finished, order]).toEqual(["", false, []]);
    clipboard.resolve();
    const pasted = await paste;
    await settle();
    expect(pasted.operations.map((op) => op.itemId)).toEqual([b]);
    expect(order).toEqual(["paste", "check box"]);
    // the undo came last and took back the check box only
    expect([item.text, item.finished, store.pool.getItemById(b)?.text]).toEqual(["typed", false, "pasted"]);
    expect(store.transactions.undoStack).toHaveLength(3);
  });

  it("lets an asynchronous transaction wait its turn and keeps to each its own operations", async () => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    const first = deferred();
    const one = store.transactions.transactionAsync(async () => {
      await first.promise;
      runInAction(() => item.updateText("one"));
    }, commandMap.CutWithKeyboard);
    const two = store.transactions.transactionAsync(async () => {
      runInAction(() => item.updateText(item.text + " two"));
    }, commandMap.PasteWithKeyboard);
    await settle();
    expect(item.text).toBe("");
    first.resolve();
    const [recordOne, recordTwo] = await Promise.all([one, two]);
    expect(item.text).toBe("one two");
    expect(recordOne.trigger).toBe(commandMap.CutWithKeyboard);
    expect(recordTwo.operations.filter((op) => op.type === "update" && op.property === "text")).toHaveLength(
      1,
    );
  });

  it.each<[string, (store: Store, order: string[]) => void]>([
    ["a transaction", (store, order) => void edit(store, "new", order)],
    ["a turn", (store, order) => store.transactions.whenIdle(() => order.push("new"))],
  ])("runs %s asked for after a close behind the turns already waiting", async (_, ask) => {
    const store = createStore();
    addItems(store, { id: a });
    const order: string[] = [];
    store.transactions.beginTransaction(commandMap.CutWithKeyboard);
    touch(store, "open");
    edit(store, "waiting", order);
    store.transactions.commitTransaction();
    // Between the close and the waiting turn's run: the gate is still taken.
    ask(store, order);
    await settle();
    expect(order).toEqual(["waiting", "new"]);
  });

  it("tests a waiting command again when its turn comes", async () => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    const wait = deferred();
    const cut = store.transactions.transactionAsync(async () => {
      await wait.promise;
      runInAction(() => {
        store.pool.removeItemByItem(item);
        store.ui.selection.clear();
      });
    }, commandMap.CutWithKeyboard);
    runInAction(() => store.ui.selection.replace([a]));
    const body = vi.fn(() => item.updateText("deleted"));
    store.commands.executeCommand(
      new BodyCommand(commandMap.DeleteWithKeyboard, body, { allowed: (s) => s.ui.selection.length > 0 }),
    );
    wait.resolve();
    await cut;
    await settle();
    expect(body).not.toHaveBeenCalled();
  });

  it("logs the failure of a held-back transaction, which has no caller left", async () => {
    const store = createStore();
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const wait = deferred();
    const open = store.transactions.transactionAsync(async () => {
      await wait.promise;
      runInAction(() => store.pool.addItem({ id: a }));
    }, commandMap.PasteWithKeyboard);
    store.transactions.transaction(() => {}, commandMap.CreateItemWithKeyboard);
    wait.resolve();
    await open;
    await settle();
    expect(log).toHaveBeenCalledWith(
      "Error during command execution:",
      new Error("No operations to commit, trigger: CreateItemWithKeyboard"),
    );
  });

  it("runs a held-back document load and its clearing of the stacks as one turn", async () => {
    const store = createStore();
    addItems(store, { id: a });
    const wait = deferred();
    const open = store.transactions.transactionAsync(async () => {
      await wait.promise;
      runInAction(() => store.pool.addItem({ id: b }));
    }, commandMap.PasteWithKeyboard);
    store.pool.JSONToPool(JSON.stringify([{ id: c, parent_id: "root", position: "a0" }]));
    wait.resolve();
    await open;
    await settle();
    expect(store.pool.items.map((item) => item.id)).toEqual([c]);
    expect(store.transactions.undoStack).toHaveLength(0);
  });

  it("lets an asynchronous command in a transaction wait, then runs it", async () => {
    const store = createStore();
    const wait = deferred();
    const open = store.transactions.transactionAsync(
      () => wait.promise.then(() => void 0),
      commandMap.CutWithKeyboard,
    );
    store.commands.executeCommand(
      new AsyncBodyCommand(commandMap.PasteWithMouse, async (s) => {
        runInAction(() => s.pool.addItem({ id: a }));
      }),
    );
    runInAction(() => store.pool.addItem({ id: b }));
    wait.resolve();
    await open;
    await settle();
    expect(store.transactions.undoStack.map((record) => record.trigger?.name)).toEqual([
      "CutWithKeyboard",
      "PasteWithMouse",
    ]);
  });
});
