import { runInAction } from "mobx";
import { createId } from "../model/ids";
import { anchorOf, contextIsOneOf, selectAndOpen } from "./anchor";
import { keysAfterLastOf, keysAtColumnEnd } from "./column-keys";
import { Command } from "./command";
import type { CoreStore } from "./core-store";
import { uiEvents } from "./ui-events";

export interface CreateChildParams {
  /** An item id or "root"; absent or empty for the anchor. */
  readonly parentId?: string;
}

export interface CreateItemParams {
  /** The item to create below; absent or empty for the anchor. */
  readonly afterItemId?: string;
}

/** Creates a new last child of an open parent, then edits it. */
export class CreateChildCommand extends Command<CreateChildParams> {
  canExecute(store: CoreStore): boolean {
    return contextIsOneOf(store, ["edition", "selection", "contextmenu", "none"]);
  }

  execute(store: CoreStore): void {
    const parentId = this.params?.parentId || anchorOf(store);
    const column = parentId === undefined ? undefined : store.columns.getColumnById(parentId);
    if (parentId === undefined || column === undefined) return;
    const [position] = keysAtColumnEnd(column, 1);
    addNewItem(store, parentId, position);
  }
}

/** Creates a sibling right below a shown item, then edits it. */
export class CreateItemCommand extends Command<CreateItemParams> {
  canExecute(store: CoreStore): boolean {
    return contextIsOneOf(store, ["edition", "selection", "contextmenu"]);
  }

  execute(store: CoreStore): void {
    const referenceId = this.params?.afterItemId || anchorOf(store);
    const row = referenceId === undefined ? undefined : store.columns.getColumnItemByItemId(referenceId);
    if (row === undefined) return;
    const [position] = keysAfterLastOf(row.column, [row.item.id], 1);
    addNewItem(store, row.column.columnId, position);
  }
}

function addNewItem(store: CoreStore, parentId: string, position: string): void {
  const id = createId();
  store.pool.addItem({ id, parent_id: parentId, position, text: "" });
  // After the commit, so that selecting and editing the new item belong to no undo step.
  setTimeout(() => startEditingNewItem(store, id), 0);
}

function startEditingNewItem(store: CoreStore, itemId: string): void {
  // Undone or removed before the timer fired: nothing to edit.
  if (store.pool.getItemById(itemId) === undefined) return;
  runInAction(() => {
    selectAndOpen(store, itemId);
    store.ui.setEditingItemId(itemId);
  });
  uiEvents.emit("startEditing", { itemId, trigger: "ENTER_NEW_ITEM" });
}
