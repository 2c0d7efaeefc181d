// Fixtures for the interface core's tests: a store with a document open, commands built
// from a body, and a promise settled by hand.
import { configure, runInAction } from "mobx";
import { AsyncCommand, Command } from "../commands/command";
import { RootStore } from "../../shell/root-store";
import { commandMap, type Trigger } from "../commands/trigger-table";
import type { Item, ItemData } from "../model/item";
import { registerFormats } from "../model/schemas";

registerFormats();
// As in the program: state changes only inside actions.
configure({ enforceActions: "always" });

export const documentPath = "/home/me/Documents/home.tvl";

/** A fresh store; with a document open unless told otherwise, so the context is not "dialog". */
export function createStore({ open = true }: { open?: boolean } = {}): RootStore {
  const store = new RootStore();
  if (open) runInAction(() => (store.file.currentFile = documentPath));
  return store;
}

/** Adds items in one committed transaction and returns them. */
export function addItems(store: RootStore, ...data: ItemData[]): Item[] {
  const items: Item[] = [];
  store.transactions.transaction(() => {
    for (const record of data) items.push(store.pool.addItem(record));
  }, commandMap.CreateItemWithKeyboard);
  return items;
}

/** A 24-character id made of one repeated letter and a number, readable in failures. */
export function testId(letter: string, n = 0): string {
  return (letter.repeat(24) + n).slice(-24);
}

type Body<R> = (store: RootStore) => R;

export interface BodyOptions {
  inTransaction?: boolean;
  /** Answers `canExecute`; always true by default. */
  allowed?: Body<boolean>;
}

/** A synchronous command that runs `body`. */
export class BodyCommand extends Command {
  override readonly inTransaction: boolean;
  private readonly allowed: Body<boolean>;

  constructor(
    trigger: Trigger,
    private readonly body: Body<void>,
    options: BodyOptions = {},
  ) {
    super(trigger);
    this.inTransaction = options.inTransaction ?? true;
    this.allowed = options.allowed ?? (() => true);
  }

  canExecute(store: RootStore): boolean {
    return this.allowed(store);
  }

  execute(store: RootStore): void {
    this.body(store);
  }
}

/** An asynchronous command that runs `body`. */
export class AsyncBodyCommand extends AsyncCommand {
  override readonly inTransaction: boolean;
  private readonly allowed: Body<boolean>;

  constructor(
    trigger: Trigger,
    private readonly body: Body<Promise<void>>,
    options: BodyOptions = {},
  ) {
    super(trigger);
    this.inTransaction = options.inTransaction ?? true;
    this.allowed = options.allowed ?? (() => true);
  }

  canExecute(store: RootStore): boolean {
    return this.allowed(store);
  }

  execute(store: RootStore): Promise<void> {
    return this.body(store);
  }
}

export interface Deferred<T = void> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function deferred<T = void>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** Lets every queued promise callback and microtask run. */
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
