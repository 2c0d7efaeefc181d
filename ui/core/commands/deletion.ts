import { isSelfOrBelow } from "../state/ancestors";
import { anchorColumn, contextIsOneOf, selectAndOpen } from "./anchor";
import { Command } from "./command";
import type { CoreStore } from "./core-store";

/**
 * Moves the selected items to the trash, their subtrees going out of sight with them, and
 * selects and opens the row above them.
 */
export class DeleteCommand extends Command {
  canExecute(store: CoreStore): boolean {
    return contextIsOneOf(store, ["selection", "contextmenu"]);
  }

  execute(store: CoreStore): void {
    const { pool, ui } = store;
    const ids = ui.selection.slice();
    const column = anchorColumn(store);
    if (column === undefined) return;
    const above = column.getPreviousItemFromList(ids);
    for (const id of ids) pool.trashItemById(id);
    // A trashed subtree must not stay open, and editable, in a column.
    const trashed = new Set(ids);
    ui.path.replace(ui.path.filter((id) => !isSelfOrBelow(pool, id, trashed)));
    ui.selection.clear();
    if (above !== undefined) selectAndOpen(store, above.item.id);
  }
}
