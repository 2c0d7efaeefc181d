import { Command } from "./command";
import type { CoreStore } from "./core-store";

// Undo and redo open their own transactions and put back the selection and path saved with
// the record; they run in every context, dialogs included.

export class UndoCommand extends Command {
  override readonly inTransaction = false;

  canExecute(store: CoreStore): boolean {
    return store.transactions.canUndo;
  }

  execute(store: CoreStore): void {
    store.transactions.undo();
  }
}

export class RedoCommand extends Command {
  override readonly inTransaction = false;

  canExecute(store: CoreStore): boolean {
    return store.transactions.canRedo;
  }

  execute(store: CoreStore): void {
    store.transactions.redo();
  }
}
