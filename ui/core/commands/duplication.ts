import { walkDepthFirst } from "../model/depth-first";
import { createId } from "../model/ids";
import type { Item, ItemData } from "../model/item";
import type { Pool } from "../model/pool";
import { anchorColumn, contextIsOneOf, selectedItemsByPosition } from "./anchor";
import { freshKeys, keysAfterLastOf } from "./column-keys";
import { AsyncCommand } from "./command";
import type { CoreStore } from "./core-store";
import { addItemsInSlices } from "../model/slices";

/**
 * Copies the selected items with their subtrees, as one block right below the lowest
 * selected row. The sources stay selected; the copies get fresh ids and stamps.
 */
export class DuplicateSelectionCommand extends AsyncCommand {
  canExecute(store: CoreStore): boolean {
    return contextIsOneOf(store, ["selection", "edition", "contextmenu"]);
  }

  async execute(store: CoreStore): Promise<void> {
    const { pool } = store;
    const selection = store.ui.selection.slice();
    const column = anchorColumn(store);
    if (column === undefined) return;
    const sources = selectedItemsByPosition(store);
    const keys = keysAfterLastOf(column, selection, sources.length);
    // The whole copy, keys included, is planned before the first item is added.
    const copies: ItemData[] = [];
    sources.forEach((source, at) => planCopy(pool, source, source.parent_id, keys[at], "fresh", copies));
    await addItemsInSlices(pool, copies);
  }
}

/** How the copies of descendants are keyed: fresh from "a0", or with the keys of the items they copy. */
export type DescendantKeys = "fresh" | "kept";

/** Appends the copy of `source` and then, depth first, the copies of its children. */
export function planCopy(
  pool: Pool,
  source: Item,
  parentId: string,
  position: string,
  descendantKeys: DescendantKeys,
  copies: ItemData[],
): void {
  // Where each item's copy goes, known once its parent's copy has its id.
  const places = new Map<Item, { parentId: string; position: string }>([[source, { parentId, position }]]);
  walkDepthFirst<Item>([source], (item) => pool.getItemsByParentId(item.id), {
    enter: (item) => {
      const place = places.get(item)!;
      const id = createId();
      copies.push({
        id,
        parent_id: place.parentId,
        position: place.position,
        text: item.text,
        finished: item.finished,
        finishedAt: item.finishedAt === null ? null : new Date(item.finishedAt.getTime()),
      });
      const children = pool.getItemsByParentId(item.id);
      const keys =
        descendantKeys === "fresh" ? freshKeys(children.length) : children.map((child) => child.position);
      children.forEach((child, at) => places.set(child, { parentId: id, position: keys[at] }));
    },
  });
}
