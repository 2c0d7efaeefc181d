import type { ColumnItem } from "../state/columns";
import { anchorColumn, anchorOf, contextIsOneOf, selectAndOpen } from "./anchor";
import { Command } from "./command";
import type { CoreStore } from "./core-store";
import type { Trigger } from "./trigger-table";

// Commands that change which items are selected and which folders are open. They change
// nothing in the document, so they run outside transactions and leave no undo step. They
// keep the selection an ordered list of distinct rows of the anchor's column.

/** The clicked row's item. */
export interface ItemParams {
  readonly itemId: string;
}

/** A click on a row; allowed while nothing or a selection is going on. */
abstract class MouseSelectionCommand extends Command<ItemParams> {
  override readonly inTransaction = false;
  override readonly whileReading = true;
  declare readonly params: ItemParams;

  constructor(trigger: Trigger, params: ItemParams) {
    super(trigger, params);
  }

  canExecute(store: CoreStore): boolean {
    return contextIsOneOf(store, ["none", "selection"]);
  }
}

/** A key press; allowed only with a selection. */
abstract class KeySelectionCommand extends Command {
  override readonly inTransaction = false;
  override readonly whileReading = true;

  canExecute(store: CoreStore): boolean {
    return store.ui.context === "selection";
  }
}

/** Selects and opens the clicked item; a multi-selection collapses to it. */
export class SelectCommand extends MouseSelectionCommand {
  execute(store: CoreStore): void {
    selectAndOpen(store, this.params.itemId);
  }
}

/** Adds a sibling of the anchor; never removes. With nothing selected, selects and opens. */
export class AddToSelectionCommand extends MouseSelectionCommand {
  execute(store: CoreStore): void {
    if (store.ui.selection.length === 0) selectAndOpen(store, this.params.itemId);
    else store.ui.addItemToSelection(this.params.itemId);
  }
}

/** The anchor, then the rest of the rows between it and the clicked one, in column order. */
export class ExtendSelectionCommand extends MouseSelectionCommand {
  execute(store: CoreStore): void {
    const { itemId } = this.params;
    const anchor = anchorOf(store);
    if (anchor === undefined) {
      selectAndOpen(store, itemId);
      return;
    }
    const rows = anchorColumn(store)?.columnItems ?? [];
    const from = indexOfItem(rows, anchor);
    const to = indexOfItem(rows, itemId);
    if (from < 0 || to < 0) return;
    const range = rows.slice(Math.min(from, to), Math.max(from, to) + 1).map((row) => row.item.id);
    store.ui.selection.replace([anchor, ...range.filter((id) => id !== anchor)]);
  }
}

export class ExtendSelectionDownCommand extends KeySelectionCommand {
  execute(store: CoreStore): void {
    extendByKey(store, 1);
  }
}

export class ExtendSelectionUpCommand extends KeySelectionCommand {
  execute(store: CoreStore): void {
    extendByKey(store, -1);
  }
}

export class NavigateDownCommand extends KeySelectionCommand {
  execute(store: CoreStore): void {
    navigateFromAnchor(store, (row) => row.getNextItem());
  }
}

export class NavigateUpCommand extends KeySelectionCommand {
  execute(store: CoreStore): void {
    navigateFromAnchor(store, (row) => row.getPreviousItem());
  }
}

/** Selects and opens the parent of the last open item; the selection is not consulted. */
export class NavigateLeftCommand extends KeySelectionCommand {
  execute(store: CoreStore): void {
    const { path } = store.ui;
    if (path.length >= 2) selectAndOpen(store, path[path.length - 2]);
  }
}

/** Selects and opens the anchor's first child, when the anchor is open and has one. */
export class NavigateRightCommand extends KeySelectionCommand {
  execute(store: CoreStore): void {
    const anchor = anchorOf(store);
    const first = anchor === undefined ? undefined : store.columns.getColumnById(anchor)?.getFirstItem();
    if (first !== undefined) selectAndOpen(store, first.item.id);
  }
}

/** Keeps the selection in its order and appends the column's other rows, top to bottom. */
export class SelectAllCommand extends KeySelectionCommand {
  execute(store: CoreStore): void {
    const rows = anchorColumn(store)?.columnItems ?? [];
    store.ui.addItemsToSelection(rows.map((row) => row.item.id));
  }
}

export class SelectFirstCommand extends KeySelectionCommand {
  execute(store: CoreStore): void {
    const top = anchorColumn(store)?.getFirstItem();
    if (top !== undefined) selectAndOpen(store, top.item.id);
  }
}

export class SelectLastCommand extends KeySelectionCommand {
  execute(store: CoreStore): void {
    const bottom = anchorColumn(store)?.getLastItem();
    if (bottom !== undefined) selectAndOpen(store, bottom.item.id);
  }
}

function indexOfItem(rows: readonly ColumnItem[], itemId: string): number {
  return rows.findIndex((row) => row.item.id === itemId);
}

function navigateFromAnchor(store: CoreStore, neighbour: (row: ColumnItem) => ColumnItem | undefined): void {
  const anchor = anchorOf(store);
  const row = anchor === undefined ? undefined : store.columns.getColumnItemByItemId(anchor);
  const target = row === undefined ? undefined : neighbour(row);
  if (target !== undefined) selectAndOpen(store, target.item.id);
}

/**
 * Moves the range's free end, the last selected id, one row: away from the anchor it takes
 * in the next row, towards the anchor it lets the last row go.
 */
function extendByKey(store: CoreStore, step: 1 | -1): void {
  const { selection } = store.ui;
  const anchor = anchorOf(store);
  if (anchor === undefined) return;
  const last = selection[selection.length - 1];
  const rows = anchorColumn(store)?.columnItems ?? [];
  const anchorAt = indexOfItem(rows, anchor);
  const lastAt = indexOfItem(rows, last);
  if (anchorAt < 0 || lastAt < 0) return;
  if ((lastAt - anchorAt) * step < 0) {
    selection.remove(last);
    return;
  }
  const next = rows[lastAt + step];
  if (next !== undefined && !selection.includes(next.item.id)) selection.push(next.item.id);
}
