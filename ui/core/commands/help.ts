import { Command } from "./command";
import type { RootStore } from "./root-store";

/** Shows or hides the shortcuts overlay, in any context while a document is open. */
export class ToggleHelpCommand extends Command {
  override readonly inTransaction = false;

  canExecute(store: RootStore): boolean {
    return store.file.currentFile !== null;
  }

  execute(store: RootStore): void {
    store.ui.updateShowHelp(!store.ui.showHelp);
  }
}
