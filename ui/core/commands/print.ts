import { contextIsOneOf } from "./anchor";
import { Command } from "./command";
import type { CoreStore } from "./core-store";

export interface OpenPrintDialogParams {
  /** Print this parent's children ("root" for the top level); absent or empty for the selection. */
  readonly parentId?: string;
}

/** Opens the print dialog with a column's items in position order, or the selection in its order. */
export class OpenPrintDialogCommand extends Command<OpenPrintDialogParams> {
  override readonly inTransaction = false;

  canExecute(store: CoreStore): boolean {
    return contextIsOneOf(store, ["none", "selection", "contextmenu"]);
  }

  execute(store: CoreStore): void {
    const parentId = this.params?.parentId;
    const firstLevelItemIds = parentId
      ? store.pool.getItemsByParentId(parentId).map((item) => item.id)
      : store.ui.selection.slice();
    store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds });
  }
}
