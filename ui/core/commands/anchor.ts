import type { Column } from "../state/columns";
import type { InteractionContext } from "../state/interaction-state";
import type { RootStore } from "./root-store";

// The vocabulary the selection, creation and reordering commands share.

/** The first selected id: the fixed end of ranges, where commands work from. */
export function anchorOf(store: RootStore): string | undefined {
  return store.ui.selection[0];
}

/** The shown column listing the anchor, where the whole selection lives. */
export function anchorColumn(store: RootStore): Column | undefined {
  const anchor = anchorOf(store);
  return anchor === undefined ? undefined : store.columns.getColumnByChildId(anchor);
}

/** The selection becomes exactly this item, and the path its ancestor chain down to it. */
export function selectAndOpen(store: RootStore, itemId: string): void {
  store.ui.selectedItem(itemId);
  store.ui.openFolder(itemId);
}

export function contextIsOneOf(store: RootStore, contexts: readonly InteractionContext[]): boolean {
  return contexts.includes(store.ui.context);
}
