// Copy, cut and paste of items through the system clipboard, as check-list text.
import { runInAction } from "mobx";
import { walkDepthFirst } from "../model/depth-first";
import { createId } from "../model/ids";
import type { Item, ItemData } from "../model/item";
import { toWellFormedText } from "../model/well-formed-text";
import type { Column, ColumnItem } from "../state/columns";
import { anchorColumn, anchorOf, contextIsOneOf, selectAndOpen, selectedItemsByPosition } from "./anchor";
import { checkListText, leftOutNotice, parseCheckList, type ParsedItem } from "./check-list";
import { freshKeys, placeAfterLastOf, placeAtColumnEnd, type KeyPlace } from "./column-keys";
import { AsyncCommand, type CommandParams } from "./command";
import type { CoreStore } from "./core-store";
import { keysAsTaken } from "../model/position-keys";
import { addItemsInSlices, nextTask, recordsPerSlice } from "../model/slices";

/**
 * The check-list text of the items as the clipboard can carry it: a lone surrogate (possible in a
 * document from elsewhere) has no UTF-8 form and would make the host refuse the whole text.
 */
function clipboardText(items: readonly Item[], store: CoreStore): string {
  return toWellFormedText(checkListText(items, store));
}

/** Logs a failure under the command's own text and lets it go on, so the transaction rolls back. */
async function loggedAs<T>(text: string, step: () => Promise<T> | T): Promise<T> {
  try {
    return await step();
  } catch (error) {
    console.error(text, error);
    throw error;
  }
}

export class CopyCommand extends AsyncCommand {
  override readonly inTransaction = false;

  canExecute(store: CoreStore): boolean {
    return contextIsOneOf(store, ["selection", "contextmenu"]);
  }

  async execute(store: CoreStore): Promise<void> {
    // The text is taken before the wait: changes made meanwhile do not reach it.
    const items = selectedItemsByPosition(store);
    if (items.length === 0) return;
    try {
      await store.host.writeClipboardText(clipboardText(items, store));
    } catch (error) {
      console.error("Failed to copy to clipboard:", error);
    }
  }
}

export class CutCommand extends AsyncCommand {
  canExecute(store: CoreStore): boolean {
    return store.ui.selection.length > 0 && contextIsOneOf(store, ["selection", "contextmenu"]);
  }

  async execute(store: CoreStore): Promise<void> {
    const failure = "Failed to cut items:";
    const items = selectedItemsByPosition(store);
    if (items.length === 0) return;
    const column = anchorColumn(store);
    if (column === undefined) return;
    const rowAbove = column.getPreviousItemFromList(store.ui.selection.slice());
    // Nothing is removed unless the clipboard holds the text.
    await loggedAs(failure, () => store.host.writeClipboardText(clipboardText(items, store)));
    await loggedAs(failure, () =>
      runInAction(() => {
        this.removeItemsRecursively(items, store);
        this.updateSelectionAfterCut(store, rowAbove);
      }),
    );
  }

  /**
   * Removes each item after its descendants, children in pool order (the records' order, not
   * their positions), and takes them off the path. Only the cut subtrees are walked.
   */
  removeItemsRecursively(items: readonly Item[], store: CoreStore): void {
    const { pool } = store;
    const childrenOf = (item: Item) =>
      [...pool.getItemsByParentIdInAnyOrder(item.id)].sort((x, y) => x.poolRank - y.poolRank);
    walkDepthFirst<Item>(items, childrenOf, {
      leave: (item) => {
        // A selected row inside another selected row's subtree is gone by its own turn.
        if (item.poolRank < 0) return;
        store.ui.path.remove(item.id);
        pool.removeItemByItem(item);
      },
    });
  }

  updateSelectionAfterCut(store: CoreStore, rowAbove: ColumnItem | undefined): void {
    store.ui.selection.clear();
    if (rowAbove === undefined) return;
    selectAndOpen(store, rowAbove.item.id);
  }
}

/**
 * The longest line a paste takes. Editing a row lays out its item's whole text, some second per
 * million characters, and holds the page meanwhile: a longer line is refused whole, with the reason.
 */
export const PASTED_LINE_MAX_LENGTH = 100_000;

/** How many lines the text holds, and the length of its longest, line ends left out. */
function measureLines(text: string): { lines: number; longest: number } {
  let lines = 0;
  let longest = 0;
  for (let start = 0; start <= text.length; lines++) {
    const end = text.indexOf("\n", start);
    const stop = end < 0 ? text.length : end;
    longest = Math.max(longest, stop - start - (text.charCodeAt(stop - 1) === 0x0d ? 1 : 0));
    start = stop + 1;
  }
  return { lines, longest };
}

/** Where a paste goes: after the selection, or at the end of a named column. */
export interface InsertionContext {
  readonly targetColumn: Column;
  /** The first selected item; absent for a paste at a column's end. */
  readonly referenceItem?: Item;
  readonly parentId: string;
  readonly useColumnInsertion: boolean;
}

export interface PasteParams extends CommandParams {
  /** Paste at the end of this column ("root" or an item id) instead of after the selection. */
  readonly columnId?: string;
}

export class PasteCommand extends AsyncCommand<PasteParams> {
  canExecute(store: CoreStore): boolean {
    return Boolean(this.params?.columnId) || contextIsOneOf(store, ["selection", "edition", "contextmenu"]);
  }

  async execute(store: CoreStore): Promise<void> {
    const failure = "Failed to paste:";
    const text = await loggedAs(failure, () => store.host.readClipboardText());
    if (!text) {
      store.transactions.cancelCurrentTransactionFromExecution();
      return;
    }
    const { lines, longest } = measureLines(text);
    if (longest > PASTED_LINE_MAX_LENGTH) {
      runInAction(() => {
        store.ui.pasteRefusal = {
          reason:
            "One of its lines holds " +
            longest.toLocaleString("en") +
            " characters; a pasted line holds at most " +
            PASTED_LINE_MAX_LENGTH.toLocaleString("en") +
            ".",
        };
      });
      store.transactions.cancelCurrentTransactionFromExecution();
      return;
    }
    await loggedAs(failure, async () => {
      // The place is taken as the text comes: a click while a long text is read changes nothing.
      const context = this.getInsertionContext(store);
      const selection = store.ui.selection.slice();
      // Measuring a long text, reading it, finding its place and each slice of its items (with
      // their keys and ids) are a task each.
      const long = lines > recordsPerSlice;
      if (long) await nextTask();
      const { items: parsed, leftOut } = parseCheckList(text);
      if (leftOut > 0)
        runInAction(
          () => (store.ui.pasteRefusal = { reason: leftOutNotice(leftOut), partly: parsed.length > 0 }),
        );
      if (parsed.length === 0 || context === undefined) return;
      if (long) await nextTask();
      const place = runInAction(() => this.placeToPaste(context, selection));
      if (long) await nextTask();
      const keys = keysAsTaken(place.lower, place.upper, parsed.length);
      await addItemsInSlices(store.pool, planParsedItems(parsed, context.parentId, keys));
    });
  }

  getInsertionContext(store: CoreStore): InsertionContext | undefined {
    const columnId = this.params?.columnId;
    if (columnId) {
      const targetColumn = store.columns.getColumnById(columnId);
      return targetColumn && { targetColumn, parentId: columnId, useColumnInsertion: true };
    }
    const firstId = anchorOf(store);
    if (firstId === undefined) return undefined;
    const referenceItem = store.pool.getItemById(firstId);
    if (referenceItem === undefined) return undefined;
    const targetColumn = store.columns.getColumnByChildId(firstId);
    if (targetColumn === undefined) return undefined;
    return { targetColumn, referenceItem, parentId: referenceItem.parent_id, useColumnInsertion: false };
  }

  /** Where the pasted top-level items go; found before any item is added. */
  placeToPaste(context: InsertionContext, selection: readonly string[]): KeyPlace {
    return context.useColumnInsertion
      ? placeAtColumnEnd(context.targetColumn)
      : placeAfterLastOf(context.targetColumn, selection);
  }
}

/**
 * The records of the parsed items, the i-th taking the i-th key under `parentId`, each followed
 * by its children's under it with fresh keys: depth first in text order, made as they are taken.
 */
function* planParsedItems(
  parsed: readonly ParsedItem[],
  parentId: string,
  keys: Iterator<string>,
): Generator<ItemData> {
  for (const top of parsed) {
    // A stack, not recursion: a pasted check list can nest deeper than the call stack goes. Parsed
    // text is a tree, so no node comes twice.
    const stack: { node: ParsedItem; parentId: string; position: string }[] = [
      { node: top, parentId, position: keys.next().value as string },
    ];
    while (stack.length > 0) {
      const { node, parentId: parent, position } = stack.pop()!;
      const id = createId();
      yield {
        id,
        text: toWellFormedText(node.text),
        parent_id: parent,
        position,
        finished: node.finished,
        finishedAt: null,
      };
      const { children } = node;
      if (children.length === 0) continue;
      const childKeys = freshKeys(children.length);
      for (let at = children.length - 1; at >= 0; at--)
        stack.push({ node: children[at], parentId: id, position: childKeys[at] });
    }
  }
}
