import type { Item } from "../model/item";
import { sortByPosition } from "../model/position-keys";
import type { Column } from "../state/columns";
import type { InteractionContext } from "../state/interaction-state";
import type { CoreStore } from "./core-store";

// The vocabulary the selection, creation and reordering commands share.

/** The first selected id: the fixed end of ranges, where commands work from. */
export function anchorOf(store: CoreStore): string | undefined {
  return store.ui.selection[0];
}

/** The shown column listing the anchor, where the whole selection lives. */
export function anchorColumn(store: CoreStore): Column | undefined {
  const anchor = anchorOf(store);
  return anchor === undefined ? undefined : store.columns.getColumnByChildId(anchor);
}

/** The selected items that are in the pool, in position order. */
export function selectedItemsByPosition(store: CoreStore): Item[] {
  return sortByPosition(store.ui.selection.flatMap((id): Item | [] => store.pool.getItemById(id) ?? []));
}

/** The selection becomes exactly this item, and the path its ancestor chain down to it. */
export function selectAndOpen(store: CoreStore, itemId: string): void {
  store.ui.selectedItem(itemId);
  store.ui.openFolder(itemId);
}

export function contextIsOneOf(store: CoreStore, contexts: readonly InteractionContext[]): boolean {
  return contexts.includes(store.ui.context);
}
