import { Command } from "./command";
import type { CoreStore } from "./core-store";

/** Shows or hides the shortcuts overlay, in any context while a document is open. */
export class ToggleHelpCommand extends Command {
  override readonly inTransaction = false;

  canExecute(store: CoreStore): boolean {
    return store.file.currentFile !== null;
  }

  execute(store: CoreStore): void {
    store.ui.updateShowHelp(!store.ui.showHelp);
  }
}
