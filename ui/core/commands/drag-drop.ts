import type { Item, ItemData } from "../model/item";
import { contextIsOneOf, selectedItemsByPosition } from "./anchor";
import { keysAbove, keysAtChildrenEnd, keysBelow } from "./column-keys";
import { AsyncCommand, Command } from "./command";
import { planCopy } from "./duplication";
import type { CoreStore } from "./core-store";
import { addItemsInSlices } from "../model/slices";

// The end of a drag: the selected items dropped before, after or into the hovered row, moved
// or copied, and the drag record cleared.

/** Where a drop puts the dragged items: their new parent and one key each, in position order. */
export interface DropPlacement {
  readonly parentId: string;
  readonly items: readonly Item[];
  readonly keys: readonly string[];
}

/** What a drop lands on, as hovered at the release: the row, the place beside it or in it, the dragged items. */
export interface DropTarget {
  readonly hoveredId: string;
  readonly kind: "before" | "after" | "in";
  readonly items: readonly Item[];
}

/** The drop target of the release now; none where no drop may land. */
export function dropTargetAtRelease(store: CoreStore): DropTarget | undefined {
  const { ui } = store;
  const hoveredId = ui.hoveredItemId;
  const kind = ui.hoveredKind;
  if (hoveredId === null || kind === null || !ui.isValidDrop()) return undefined;
  return { hoveredId, kind, items: selectedItemsByPosition(store) };
}

/**
 * The new parent and keys of the dragged items for a drop on the target; none where its row or
 * an item is gone. Every key is made here, before anything moves: a dragged neighbour counts
 * with the key it has now.
 */
export function dropPlacement(
  store: CoreStore,
  { hoveredId, kind, items }: DropTarget,
): DropPlacement | undefined {
  const row = store.columns.getColumnItemByItemId(hoveredId);
  if (row === undefined || items.some((item) => store.pool.getItemById(item.id) !== item)) return undefined;
  const count = items.length;
  const hovered = row.item;
  switch (kind) {
    case "in":
      return { parentId: hovered.id, items, keys: keysAtChildrenEnd(store.pool, hovered.id, count) };
    case "before":
      return { parentId: hovered.parent_id, items, keys: keysAbove(row, count) };
    case "after":
      return { parentId: hovered.parent_id, items, keys: keysBelow(row, count) };
  }
}

/**
 * Drops the dragged items where the release hovered, as the subclass places them; nothing where
 * no drop may land. The target is taken at the release: a drop that waits for an open
 * transaction lands there, not where the pointer is at its turn.
 */
abstract class DropSelectionCommand extends Command {
  private target: DropTarget | undefined;

  canExecute(store: CoreStore): boolean {
    return store.ui.context === "drag";
  }

  override capture(store: CoreStore): void {
    this.target = dropTargetAtRelease(store);
  }

  override appliesAtTurn(store: CoreStore): boolean {
    return this.target === undefined || dropPlacement(store, this.target) !== undefined;
  }

  protected abstract drop(store: CoreStore, placement: DropPlacement): void;

  execute(store: CoreStore): void {
    const placement = this.target && dropPlacement(store, this.target);
    if (placement !== undefined) this.drop(store, placement);
  }
}

/**
 * Gives the selected items their new parent and keys. The fields are written as they are, so
 * `updatedAt` keeps its value. The open path is cut at the first moved item: what followed it
 * were the moved items' own columns, which no longer belong where they were shown. When the new
 * parent's column is not on the path, the path opens down to it, so that the selection stays in
 * sight and the next key acts on what the user sees.
 */
export class MoveSelectionWithDragCommand extends DropSelectionCommand {
  protected drop(store: CoreStore, { parentId, items, keys }: DropPlacement): void {
    items.forEach((item, at) => {
      item.updateField("parent_id", parentId);
      item.updateField("position", keys[at]);
    });
    const moved = new Set(items.map((item) => item.id));
    const { path } = store.ui;
    const cut = path.findIndex((id) => moved.has(id));
    if (cut >= 0) path.replace(path.slice(0, cut));
    if (parentId !== "root" && !path.includes(parentId)) store.ui.openFolder(parentId);
  }
}

/**
 * Copies the selected items, with their subtrees, to the drop place; the copies of descendants
 * keep the keys of the items they copy. Selection and path stay.
 */
export class DuplicateSelectionWithDragCommand extends AsyncCommand {
  private target: DropTarget | undefined;

  canExecute(store: CoreStore): boolean {
    return store.ui.context === "drag";
  }

  override capture(store: CoreStore): void {
    this.target = dropTargetAtRelease(store);
  }

  override appliesAtTurn(store: CoreStore): boolean {
    return this.target === undefined || dropPlacement(store, this.target) !== undefined;
  }

  async execute(store: CoreStore): Promise<void> {
    const placement = this.target && dropPlacement(store, this.target);
    if (placement === undefined) return;
    const { parentId, items, keys } = placement;
    // The whole copy is planned at the drop, before the first item is added.
    const copies: ItemData[] = [];
    items.forEach((item, at) => planCopy(store.pool, item, parentId, keys[at], "kept", copies));
    await addItemsInSlices(store.pool, copies);
  }
}

/** Ends a drag, or forgets a pressed row that never became one. */
export class CancelDragCommand extends Command {
  override readonly inTransaction = false;

  canExecute(store: CoreStore): boolean {
    return contextIsOneOf(store, ["drag", "selection"]);
  }

  execute(store: CoreStore): void {
    store.ui.setDragging(null);
  }
}
