// Commands that move the interaction state into, within and out of editing, and the one that
// stores an edited text.
import { toWellFormedText } from "../model/well-formed-text";
import { anchorOf, contextIsOneOf, selectAndOpen } from "./anchor";
import { Command, type CommandParams } from "./command";
import type { CoreStore } from "./core-store";
import { uiEvents, type EditingTrigger } from "./ui-events";

export interface EnterEditParams extends CommandParams {
  readonly trigger: EditingTrigger;
  /** The item to edit; absent or empty for the first selected item. */
  readonly itemId?: string;
}

export interface ChangeTextParams extends CommandParams {
  readonly itemId: string;
  readonly value: string;
}

export interface ChangeEditCaretParams extends CommandParams {
  /** The row the caret leaves. */
  readonly itemId: string;
  /** The caret's column in that row, carried to the row it enters. */
  readonly caretPosition: number;
}

export interface ChangeEditCaretWithMouseParams extends CommandParams {
  /** The row pressed. */
  readonly itemId: string;
  /** Where it was pressed, in the page's pixels: the caret goes there. */
  readonly point?: { readonly x: number; readonly y: number };
}

function isEditing(store: CoreStore): boolean {
  return contextIsOneOf(store, ["edition"]);
}

/** Makes the item the edited one, selects it alone and opens the path to it. */
function moveEditingTo(store: CoreStore, itemId: string): void {
  store.ui.setEditingItemId(itemId);
  selectAndOpen(store, itemId);
}

export class EnterEditCommand extends Command<EnterEditParams> {
  override readonly inTransaction = false;

  canExecute(store: CoreStore): boolean {
    return contextIsOneOf(store, ["selection", "contextmenu", "none"]);
  }

  execute(store: CoreStore): void {
    const params = this.params;
    const itemId = params?.itemId || anchorOf(store);
    if (!itemId) return;
    // The editor takes the focus first; the path stays as it is.
    uiEvents.emit("startEditing", {
      ...params,
      trigger: params?.trigger ?? "ENTER_SELECTED_ITEM",
      itemId,
    });
    store.ui.setEditingItemId(itemId);
  }
}

export class ExitEditCommand extends Command {
  override readonly inTransaction = false;

  canExecute(store: CoreStore): boolean {
    return isEditing(store);
  }

  execute(store: CoreStore): void {
    const itemId = store.ui.editingItemId;
    try {
      // The edited row hands in its text while the context is still "edition".
      if (itemId) uiEvents.emit("endEditing", { itemId });
    } finally {
      // A failed hand-in must not leave the interface stuck in editing.
      store.ui.setEditingItemId(null);
    }
  }
}

/** Stores the text handed in for an item; the item and text are fixed in its parameters. */
export class ChangeTextCommand extends Command<ChangeTextParams> {
  canExecute(store: CoreStore): boolean {
    return isEditing(store);
  }

  // The editing that handed the text in may be over by its turn: the text still belongs to its item.
  override appliesAtTurn(store: CoreStore): boolean {
    return store.pool.getItemById(this.params!.itemId) !== undefined;
  }

  execute(store: CoreStore): void {
    const { itemId, value } = this.params!;
    store.pool.getItemById(itemId)?.updateText(toWellFormedText(value));
  }
}

abstract class ChangeEditCaretVerticallyCommand extends Command<ChangeEditCaretParams> {
  override readonly inTransaction = false;
  protected abstract readonly direction: "ARROW_UP" | "ARROW_DOWN";

  canExecute(store: CoreStore): boolean {
    return isEditing(store);
  }

  execute(store: CoreStore): void {
    const { itemId, caretPosition } = this.params!;
    const row = store.columns.getColumnItemByItemId(itemId);
    const target = this.direction === "ARROW_UP" ? row?.getPreviousItem() : row?.getNextItem();
    if (target === undefined) return;
    moveEditingTo(store, target.item.id);
    uiEvents.emit("startEditing", { itemId: target.item.id, trigger: this.direction, caretPosition });
  }
}

/** Moves the editing to the row above, the caret on its last line at the carried column. */
export class ChangeEditCaretUpCommand extends ChangeEditCaretVerticallyCommand {
  protected readonly direction = "ARROW_UP";
}

/** Moves the editing to the row below, the caret the carried number of characters in. */
export class ChangeEditCaretDownCommand extends ChangeEditCaretVerticallyCommand {
  protected readonly direction = "ARROW_DOWN";
}

/** Moves the editing to a pressed row; the press has already put the caret there. */
export class ChangeEditCaretCommand extends Command<ChangeEditCaretWithMouseParams> {
  override readonly inTransaction = false;

  canExecute(store: CoreStore): boolean {
    return isEditing(store);
  }

  execute(store: CoreStore): void {
    const { itemId, point } = this.params!;
    moveEditingTo(store, itemId);
    uiEvents.emit("startEditing", { itemId, trigger: "CHANGE_ITEM_CARET", point });
  }
}
