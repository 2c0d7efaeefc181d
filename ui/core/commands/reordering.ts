import type { Column } from "../state/columns";
import { anchorColumn, contextIsOneOf, selectedItemsByPosition } from "./anchor";
import { keysAbove, keysAtColumnEnd, keysAtColumnStart, keysBelow } from "./column-keys";
import { Command } from "./command";
import type { CoreStore } from "./core-store";

/**
 * Moves the selection, as one block in position order, within its column: new keys only,
 * never a new parent. A selection with gaps closes up. Selection and path stay.
 */
abstract class MoveSelectionCommand extends Command {
  canExecute(store: CoreStore): boolean {
    return contextIsOneOf(store, ["selection", "contextmenu"]);
  }

  /** Keys for the block at its new place, or none when it cannot move that way. */
  protected abstract keysFor(
    column: Column,
    selection: readonly string[],
    count: number,
  ): string[] | undefined;

  execute(store: CoreStore): void {
    const selection = store.ui.selection.slice();
    const column = anchorColumn(store);
    if (column === undefined) return;
    const items = selectedItemsByPosition(store);
    // Every key is made before the first item moves.
    const keys = this.keysFor(column, selection, items.length);
    if (keys === undefined) return;
    items.forEach((item, at) => item.updatePosition(keys[at]));
  }
}

/** Directly above the row that was above the topmost selected row. */
export class MoveSelectionUpCommand extends MoveSelectionCommand {
  protected keysFor(column: Column, selection: readonly string[], count: number): string[] | undefined {
    const reference = column.getPreviousItemFromList(selection);
    return reference === undefined ? undefined : keysAbove(reference, count);
  }
}

/** Directly below the row that was below the lowest selected row. */
export class MoveSelectionDownCommand extends MoveSelectionCommand {
  protected keysFor(column: Column, selection: readonly string[], count: number): string[] | undefined {
    const reference = column.getNextItemFromList(selection);
    return reference === undefined ? undefined : keysBelow(reference, count);
  }
}

/** At the top of the column, also when the top row is selected. */
export class MoveSelectionFirstCommand extends MoveSelectionCommand {
  protected keysFor(column: Column, _selection: readonly string[], count: number): string[] | undefined {
    return column.getFirstItem() === undefined ? undefined : keysAtColumnStart(column, count);
  }
}

/** At the bottom of the column, also when the bottom row is selected. */
export class MoveSelectionLastCommand extends MoveSelectionCommand {
  protected keysFor(column: Column, _selection: readonly string[], count: number): string[] | undefined {
    return column.getLastItem() === undefined ? undefined : keysAtColumnEnd(column, count);
  }
}
