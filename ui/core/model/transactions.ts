import {
  action,
  computed,
  makeObservable,
  observable,
  observableRef,
  runInAction,
  type IObservableArray,
} from "mobx";
import type { ModelStore } from "./model-store";
import type { Operation } from "./operation";
import { tryCatch, tryCatchAsync } from "./result-pair";
import { invertOperation, invertOperations } from "./inverse-operations";
import { nextTask, recordsPerSlice } from "./slices";

export type TransactionType = "transaction" | "undo" | "redo" | "file";

/** The part of a trigger row that a transaction keeps: its name. */
export interface TransactionTrigger {
  readonly name: string;
}

/** The record of one committed transaction. Never changed after the commit. */
export class Transaction {
  operations: Operation[];
  trigger: TransactionTrigger | null = null;
  /** `ui.selection` when the transaction began. */
  selection: string[] = [];
  /** `ui.path` when the transaction began. */
  path: string[] = [];

  constructor(operations: Operation[] = []) {
    this.operations = operations;
  }

  setTrigger(trigger: TransactionTrigger | null): void {
    this.trigger = trigger;
  }

  setSelection(selection: string[]): void {
    this.selection = selection;
  }

  setPath(path: string[]): void {
    this.path = path;
  }
}

/**
 * Every change of the document happens inside a transaction of this manager. One
 * transaction is open at a time: a transaction asked for while another is open (an
 * asynchronous one waiting for the host) waits its turn, in the order asked.
 */
export class TransactionManager {
  readonly store: ModelStore;
  readonly undoStack: IObservableArray<Transaction> = observable.array([], { deep: false });
  readonly redoStack: IObservableArray<Transaction> = observable.array([], { deep: false });
  trigger: TransactionTrigger | null = null;
  transactionType: TransactionType | "none" = "none";
  readonly currentOperations: IObservableArray<Operation> = observable.array([], { deep: false });
  readonly savedPath: IObservableArray<string> = observable.array([], { deep: false });
  readonly savedSelection: IObservableArray<string> = observable.array([], { deep: false });
  cancelCurrentTransaction = false;

  /** Turns waiting for the open transaction to close, first come first served. */
  private readonly waiting: (() => void)[] = [];
  private inTurn = false;
  private drainScheduled = false;

  constructor(store: ModelStore) {
    this.store = store;
    makeObservable<TransactionManager, "runTransaction" | "rollBack" | "undoNow" | "redoNow">(this, {
      trigger: observableRef,
      transactionType: observableRef,
      cancelCurrentTransaction: observableRef,
      canUndo: computed,
      canRedo: computed,
      transaction: action,
      beginTransaction: action,
      cancelTransaction: action,
      cancelCurrentTransactionFromExecution: action,
      recordOperation: action,
      recordOperations: action,
      commitTransaction: action,
      undo: action,
      redo: action,
      applyInverse: action,
      clearStacks: action,
      runTransaction: action,
      rollBack: action,
      undoNow: action,
      redoNow: action,
    });
  }

  get canUndo(): boolean {
    return this.undoStack.length > 0;
  }

  get canRedo(): boolean {
    return this.redoStack.length > 0;
  }

  /**
   * Runs a synchronous body in a transaction and commits it: the record, or none when the
   * commit was cancelled. A failing body's changes are undone and its error goes on. While
   * another transaction is open the whole run waits its turn and this returns none.
   */
  transaction(
    body: () => void,
    trigger?: TransactionTrigger | null,
    type: TransactionType = "transaction",
  ): Transaction | undefined {
    if (this.gateTaken) {
      this.enqueue(() => this.runTransaction(body, trigger, type));
      return undefined;
    }
    return this.runTransaction(body, trigger, type);
  }

  /**
   * Runs an asynchronous body in a transaction that stays open while it waits. Begins at once
   * when no other transaction is open, else when its turn comes. Fails with "Failed to commit
   * transaction" when the commit was cancelled.
   */
  async transactionAsync(
    body: () => Promise<void>,
    trigger?: TransactionTrigger | null,
    type: TransactionType = "transaction",
  ): Promise<Transaction> {
    if (this.gateTaken) {
      await new Promise<void>((resolve) =>
        this.enqueue(() => {
          this.beginTransaction(trigger, type);
          resolve();
        }),
      );
    } else {
      this.beginTransaction(trigger, type);
    }
    // The body's first stretch, up to its first wait, runs as one action like any other.
    const [error] = await tryCatchAsync(() => runInAction(body));
    if (error !== null) {
      this.rollBack();
      throw error;
    }
    const record = this.commitTransaction();
    if (record === undefined) throw new Error("Failed to commit transaction");
    return record;
  }

  /**
   * Runs `turn` now when no transaction is open and none is waiting, else once the ones
   * before it are done; `waited` tells which. Use it for a sequence that must not interleave
   * with other transactions (a transaction and what must follow its commit).
   */
  whenIdle(turn: (waited: boolean) => void): void {
    if (this.gateTaken) this.enqueue(() => turn(true));
    else turn(false);
  }

  beginTransaction(trigger?: TransactionTrigger | null, type: TransactionType = "transaction"): void {
    if (this.transactionType !== "none") {
      throw new Error("Transaction already open, trigger: " + this.trigger?.name);
    }
    this.trigger = trigger ?? null;
    this.transactionType = type;
    this.currentOperations.clear();
    this.cancelCurrentTransaction = false;
    this.savedPath.replace(this.store.ui.path.slice());
    this.savedSelection.replace(this.store.ui.selection.slice());
  }

  /** Closes the open transaction without a record; changes already made stay. */
  cancelTransaction(): void {
    this.close();
  }

  /** Asks the next commit to drop the open transaction instead. */
  cancelCurrentTransactionFromExecution(): void {
    this.cancelCurrentTransaction = true;
  }

  recordOperation(operation: Operation): void {
    this.recordOperations([operation]);
  }

  /** Records several operations in one step, in their order: a list change of many items. */
  recordOperations(operations: Operation[]): void {
    if (operations.length === 0) return;
    if (this.transactionType === "none") {
      console.error("Not in transaction", operations[0]);
      throw new Error("Not in transaction");
    }
    this.currentOperations.spliceWithArray(this.currentOperations.length, 0, operations);
  }

  /** Closes the open transaction, files its record and starts the automatic save. */
  commitTransaction(): Transaction | undefined {
    if (this.cancelCurrentTransaction) {
      this.cancelCurrentTransaction = false;
      this.cancelTransaction();
      return undefined;
    }
    const type = this.transactionType;
    if (type === "none") {
      console.error("trigger", this.trigger);
      console.error("recordOperations", this.currentOperations.slice());
      throw new Error("Not in transaction");
    }
    const operations = this.currentOperations.map((operation) => ({ ...operation }));
    if (operations.length === 0 && type !== "file") {
      const name = this.trigger?.name;
      // Closed here: an empty transaction left open would hold every later one back.
      this.close();
      throw new Error("No operations to commit, trigger: " + name);
    }
    const record = new Transaction(operations);
    if (this.trigger !== null) record.setTrigger(this.trigger);
    record.setSelection(this.savedSelection.slice());
    record.setPath(this.savedPath.slice());
    if (operations.length > 0) {
      if (type === "transaction") {
        this.undoStack.push(record);
        this.redoStack.clear();
      } else if (type === "redo") {
        this.undoStack.push(record);
      } else if (type === "undo") {
        this.redoStack.push(record);
      }
    }
    this.close();
    this.store.startAutomaticSave();
    return record;
  }

  undo(): void {
    this.whenIdle(() => this.undoNow());
  }

  redo(): void {
    this.whenIdle(() => this.redoNow());
  }

  /** Applies a record's operations backwards, as one transaction of the given type. */
  applyInverse(type: "undo" | "redo", record: Transaction): void {
    this.transaction(
      () => invertOperations(this.store.pool, record.operations),
      this.store.triggers.applyInverse,
      type,
    );
  }

  clearStacks(): void {
    this.undoStack.clear();
    this.redoStack.clear();
  }

  private get gateTaken(): boolean {
    return this.transactionType !== "none" || (this.waiting.length > 0 && !this.inTurn);
  }

  private runTransaction(
    body: () => void,
    trigger: TransactionTrigger | null | undefined,
    type: TransactionType,
  ): Transaction | undefined {
    this.beginTransaction(trigger, type);
    const [error] = tryCatch(body);
    if (error !== null) {
      this.rollBack();
      throw error;
    }
    return this.commitTransaction();
  }

  // A failed body leaves nothing half done: its recorded changes are taken back, last first.
  private rollBack(): void {
    const operations = this.currentOperations.slice();
    for (let at = operations.length - 1; at >= 0; at--) {
      const [error] = tryCatch(() => invertOperation(this.store.pool, operations[at]));
      if (error !== null) console.error("Rollback of an operation failed:", operations[at], error);
    }
    this.cancelTransaction();
  }

  /**
   * Undo or redo of a long record (a paste of thousands of lines): its operations are taken
   * back a slice a task while the transaction stays open, so that the page answers and paints
   * between slices; still one transaction and one step. The selection and path come back in the
   * last slice, before any turn waiting for this transaction begins.
   */
  private async applyInverseInSlices(type: "undo" | "redo", record: Transaction): Promise<void> {
    const { operations } = record;
    await this.transactionAsync(
      async () => {
        for (let end = operations.length; end > 0; end -= recordsPerSlice) {
          if (end < operations.length) await nextTask();
          runInAction(() =>
            invertOperations(this.store.pool, operations.slice(Math.max(0, end - recordsPerSlice), end)),
          );
        }
        runInAction(() => this.restoreSelectionAndPath(record));
      },
      this.store.triggers.applyInverse,
      type,
    );
  }

  private undoNow(): void {
    const record = this.undoStack.pop();
    if (record !== undefined) this.takeBack("undo", record);
  }

  private redoNow(): void {
    const record = this.redoStack.pop();
    if (record !== undefined) this.takeBack("redo", record);
  }

  private takeBack(type: "undo" | "redo", record: Transaction): void {
    if (record.operations.length > recordsPerSlice) {
      // The record is off its stack already: a failure loses it, as a failing short one does.
      this.applyInverseInSlices(type, record).catch((error: unknown) =>
        console.error(`The ${type} failed:`, error),
      );
      return;
    }
    this.applyInverse(type, record);
    this.restoreSelectionAndPath(record);
  }

  private restoreSelectionAndPath(record: Transaction): void {
    this.store.ui.selection.replace(record.selection.slice());
    this.store.ui.path.replace(record.path.slice());
    this.store.ui.endEditingOutsideRoot();
  }

  private close(): void {
    this.trigger = null;
    this.transactionType = "none";
    this.currentOperations.clear();
    if (this.waiting.length > 0) this.scheduleDrain();
  }

  private enqueue(turn: () => void): void {
    this.waiting.push(turn);
    this.scheduleDrain();
  }

  private scheduleDrain(): void {
    if (this.drainScheduled) return;
    this.drainScheduled = true;
    queueMicrotask(() => this.drain());
  }

  // Runs waiting turns in order until one leaves a transaction open; its close resumes.
  private drain(): void {
    this.drainScheduled = false;
    while (this.waiting.length > 0 && this.transactionType === "none") {
      const turn = this.waiting.shift()!;
      this.inTurn = true;
      try {
        turn();
      } catch (error) {
        console.error("Error during command execution:", error);
      } finally {
        this.inTurn = false;
      }
    }
  }
}
