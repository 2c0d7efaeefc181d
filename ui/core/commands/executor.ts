import { action, makeObservable } from "mobx";
import { isAsyncCommand, type Command } from "./command";
import type { CoreStore } from "./core-store";

const asyncTransactionFailure = "Erreur lors de l'exécution de la commande asynchrone en transaction:";
const commandFailure = "Error during command execution:";

/** Runs commands: tests them, wraps document changes in a transaction, never waits. */
export class CommandExecutor {
  readonly store: CoreStore;

  constructor(store: CoreStore) {
    this.store = store;
    makeObservable(this, { executeCommand: action });
  }

  /**
   * Runs one command when it applies: while a document is being read, only one that applies
   * then (`whileReading`). A synchronous failure reaches the caller; an
   * asynchronous one is logged. A command that needs a transaction while another is open
   * waits its turn with what it fixed when given; one that no longer applies then is dropped,
   * and the user told.
   */
  executeCommand(command: Command): void {
    const { store } = this;
    // A document not all read yet takes no change: what would change it waits for the open.
    if (store.file.loadingFile !== null && !command.whileReading) return;
    if (!command.canExecute(store)) return;
    command.capture(store);
    if (!command.inTransaction) {
      this.executeDirectly(command);
      return;
    }
    store.transactions.whenIdle((waited) => {
      if (waited && !command.appliesAtTurn(store)) {
        store.ui.reportCommandNotApplied(command.trigger.description);
        return;
      }
      if (isAsyncCommand(command)) {
        store.transactions
          .transactionAsync(() => command.execute(store), command.trigger)
          .then(() => command.afterCommit(store))
          .catch((error: unknown) => console.error(asyncTransactionFailure, error));
      } else if (store.transactions.transaction(() => command.execute(store), command.trigger)) {
        command.afterCommit(store);
      }
    });
  }

  private executeDirectly(command: Command): void {
    if (isAsyncCommand(command)) {
      // Started at once; a synchronous throw is caught like a rejection.
      new Promise<void>((resolve) => resolve(command.execute(this.store))).catch((error: unknown) =>
        console.error(commandFailure, error),
      );
    } else {
      command.execute(this.store);
    }
  }
}
