import { runInAction } from "mobx";
import { createId, ROOT_ID } from "../model/ids";
import { liesUnderRoot } from "../state/ancestors";
import type { ColumnItem } from "../state/columns";
import { anchorOf, contextIsOneOf, selectAndOpen } from "./anchor";
import { keysAfterLastOf, keysAtChildrenEnd } from "./column-keys";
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

/**
 * Creates a new last child of an open parent, then edits it. The parent is taken when the
 * command is given: one that waits for an open transaction creates under it all the same.
 */
export class CreateChildCommand extends Command<CreateChildParams> {
  private parentId: string | undefined;
  private createdId: string | undefined;

  canExecute(store: CoreStore): boolean {
    // Without a parent (Ctrl+Enter with nothing selected) there is nowhere to create: the key
    // does nothing, like the other selection keys.
    return (
      contextIsOneOf(store, ["edition", "selection", "contextmenu", "none"]) &&
      this.parentOf(store) !== undefined
    );
  }

  // Only a parent open when the command is given; its column may leave the path before its
  // turn, and the new child's editing opens it again.
  override capture(store: CoreStore): void {
    const parentId = this.parentOf(store);
    if (parentId !== undefined && store.columns.getColumnById(parentId) !== undefined)
      this.parentId = parentId;
  }

  override appliesAtTurn(store: CoreStore): boolean {
    const { parentId } = this;
    return parentId === ROOT_ID || (parentId !== undefined && liesUnderRoot(store.pool, parentId));
  }

  execute(store: CoreStore): void {
    const { parentId } = this;
    if (parentId === undefined || !this.appliesAtTurn(store)) return;
    const [position] = keysAtChildrenEnd(store.pool, parentId, 1);
    this.createdId = addNewItem(store, parentId, position);
  }

  override afterCommit(store: CoreStore): void {
    startEditingNewItem(store, this.createdId);
  }

  private parentOf(store: CoreStore): string | undefined {
    return this.params?.parentId || anchorOf(store);
  }
}

/** Creates a sibling right below a shown item, then edits it; the item is taken when given. */
export class CreateItemCommand extends Command<CreateItemParams> {
  private referenceId: string | undefined;
  private createdId: string | undefined;

  canExecute(store: CoreStore): boolean {
    return contextIsOneOf(store, ["edition", "selection", "contextmenu"]);
  }

  override capture(store: CoreStore): void {
    this.referenceId = this.params?.afterItemId || anchorOf(store);
  }

  override appliesAtTurn(store: CoreStore): boolean {
    return this.referenceRow(store) !== undefined;
  }

  execute(store: CoreStore): void {
    const row = this.referenceRow(store);
    if (row === undefined) return;
    const [position] = keysAfterLastOf(row.column, [row.item.id], 1);
    this.createdId = addNewItem(store, row.column.columnId, position);
  }

  override afterCommit(store: CoreStore): void {
    startEditingNewItem(store, this.createdId);
  }

  private referenceRow(store: CoreStore): ColumnItem | undefined {
    const { referenceId } = this;
    return referenceId === undefined ? undefined : store.columns.getColumnItemByItemId(referenceId);
  }
}

/** The new item's id, for its editing after the commit. */
function addNewItem(store: CoreStore, parentId: string, position: string): string {
  const id = createId();
  store.pool.addItem({ id, parent_id: parentId, position, text: "" });
  return id;
}

/**
 * Selects and edits the new item. After the commit, so that this belongs to no undo step, and in
 * the creation's own turn: a command waiting behind it (a Delete given right after) finds the
 * editing begun, and what is typed next lands in the new item.
 */
function startEditingNewItem(store: CoreStore, itemId: string | undefined): void {
  if (itemId === undefined) return;
  runInAction(() => {
    selectAndOpen(store, itemId);
    store.ui.setEditingItemId(itemId);
  });
  uiEvents.emit("startEditing", { itemId, trigger: "ENTER_NEW_ITEM" });
}
