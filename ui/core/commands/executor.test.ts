import { runInAction } from "mobx";
import { AsyncBodyCommand, BodyCommand, createStore, settle, testId } from "../testing/store";
import { commandMap } from "./trigger-table";
import { UiEventEmitter } from "./ui-events";

const a = testId("a");
const asyncTransactionFailure = "Erreur lors de l'exécution de la commande asynchrone en transaction:";

const body = vi.fn((store: ReturnType<typeof createStore>) => void store.pool.addItem({ id: a }));
const asyncBody = async (store: ReturnType<typeof createStore>) => runInAction(() => body(store));
const refused = { allowed: () => false };

afterEach(() => vi.restoreAllMocks());

function consoleSpies() {
  return (["error", "warn", "log", "info"] as const).map((level) =>
    vi.spyOn(console, level).mockImplementation(() => {}),
  );
}

describe("executeCommand", () => {
  it.each([
    ["synchronous in a transaction", () => new BodyCommand(commandMap.DeleteWithKeyboard, body, refused)],
    [
      "asynchronous in a transaction",
      () => new AsyncBodyCommand(commandMap.CutWithKeyboard, asyncBody, refused),
    ],
    [
      "outside a transaction",
      () => new BodyCommand(commandMap.SelectWithLeftClick, body, { ...refused, inTransaction: false }),
    ],
  ])("drops a %s command that does not apply, silently", async (_, build) => {
    const store = createStore();
    const spies = consoleSpies();
    body.mockClear();
    store.commands.executeCommand(build());
    await settle();
    expect(body).not.toHaveBeenCalled();
    expect(store.transactions.undoStack).toHaveLength(0);
    for (const spy of spies) expect(spy).not.toHaveBeenCalled();
  });

  it("runs a synchronous command in a transaction under its trigger row", () => {
    const store = createStore();
    store.commands.executeCommand(
      new BodyCommand(commandMap.CreateItemWithKeyboard, (s) => void s.pool.addItem({ id: a })),
    );
    expect(store.transactions.undoStack.map((record) => record.trigger)).toEqual([
      commandMap.CreateItemWithKeyboard,
    ]);
  });

  it("lets the failure of a synchronous command reach the caller, empty bodies included", () => {
    const store = createStore();
    expect(() =>
      store.commands.executeCommand(new BodyCommand(commandMap.CreateItemWithKeyboard, () => {})),
    ).toThrow(new Error("No operations to commit, trigger: CreateItemWithKeyboard"));
    const failing = new BodyCommand(
      commandMap.EnterEditWithKeyboard,
      () => {
        throw new Error("no editor");
      },
      { inTransaction: false },
    );
    expect(() => store.commands.executeCommand(failing)).toThrow("no editor");
  });

  it("logs the failure of an asynchronous command in a transaction, in French", async () => {
    const store = createStore();
    const [error] = consoleSpies();
    store.commands.executeCommand(new AsyncBodyCommand(commandMap.PasteWithKeyboard, async () => {}));
    await settle();
    expect(error).toHaveBeenCalledWith(
      asyncTransactionFailure,
      new Error("No operations to commit, trigger: PasteWithKeyboard"),
    );
  });

  it("logs a failed asynchronous command outside a transaction after having returned", async () => {
    const store = createStore();
    const [error] = consoleSpies();
    const failure = new Error("dialog failed");
    store.commands.executeCommand(
      new AsyncBodyCommand(commandMap.OpenFileWithMouse, () => Promise.reject(failure), {
        inTransaction: false,
      }),
    );
    expect(error).not.toHaveBeenCalled();
    await settle();
    expect(error).toHaveBeenCalledWith("Error during command execution:", failure);
  });

  it("starts an asynchronous command at once and does not wait for it", () => {
    const store = createStore();
    const started = vi.fn();
    store.commands.executeCommand(
      new AsyncBodyCommand(commandMap.PasteWithKeyboard, async (s) => {
        started(s.transactions.transactionType);
        await new Promise(() => {});
      }),
    );
    expect(started).toHaveBeenCalledWith("transaction");
  });
});

describe("uiEvents", () => {
  it("calls callbacks in registration order, not one registered during the emit", () => {
    const events = new UiEventEmitter();
    const calls: string[] = [];
    events.on("startEditing", () => {
      calls.push("first");
      events.on("startEditing", () => calls.push("late"));
    });
    events.on("startEditing", ({ itemId }) => calls.push("second " + itemId));
    events.on("endEditing", () => calls.push("other event"));
    events.emit("startEditing", { itemId: a, trigger: "ENTER_SELECTED_ITEM" });
    expect(calls).toEqual(["first", "second " + a]);
  });

  it("does not call a callback again once it unsubscribed itself", () => {
    const events = new UiEventEmitter();
    const callback = vi.fn(() => stop());
    const stop = events.on("endEditing", callback);
    events.emit("endEditing", { itemId: a });
    events.emit("endEditing", { itemId: a });
    expect(callback).toHaveBeenCalledTimes(1);
  });
});
