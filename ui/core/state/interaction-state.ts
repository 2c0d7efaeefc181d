import { action, computed, makeObservable, observable, observableRef, type IObservableArray } from "mobx";
import type { RootStore } from "../commands/root-store";

/** What the user is doing; every command tests it before it runs. First matching rule wins. */
export type InteractionContext = "dialog" | "contextmenu" | "drag" | "edition" | "selection" | "none";

/** A pressed row that may become a drag ("start"), or a running drag ("drag"). */
export interface DragState {
  readonly status: "start" | "drag";
  readonly isCopy: boolean;
  readonly itemId: string;
  readonly mouseDownX: number;
  readonly mouseDownY: number;
  readonly cloneOffsetX: number;
  readonly cloneOffsetY: number;
  readonly cloneWidth: number;
  readonly cloneHeight: number;
  /** The selection as it was before the press. */
  readonly selection: readonly string[];
}

export interface ContextMenuState {
  readonly isOpen: boolean;
  readonly columnId: string | null;
  readonly itemId: string | null;
  readonly x: number;
  readonly y: number;
}

export interface PrintDialogState {
  readonly isOpen: boolean;
  readonly firstLevelItemIds?: readonly string[];
}

export interface CommandMenuState {
  readonly isOpen: boolean;
}

/**
 * The interaction state: selection, open path, editing, drag, menus and dialogs.
 * Holds no document data; records held in fields are replaced as a whole.
 */
export class UiState {
  readonly store: RootStore;
  /** Selected ids in the order added; the first is the anchor. */
  readonly selection: IObservableArray<string> = observable.array<string>();
  /** The open folder chain, top level first. */
  readonly path: IObservableArray<string> = observable.array<string>();
  editingItemId: string | null = null;
  dragging: DragState | null = null;
  contextMenu: ContextMenuState = { isOpen: false, columnId: null, itemId: null, x: 0, y: 0 };
  commandMenu: CommandMenuState = { isOpen: false };
  printDialog: PrintDialogState = { isOpen: false };
  showHelp = false;

  constructor(store: RootStore) {
    this.store = store;
    makeObservable(this, {
      editingItemId: observableRef,
      dragging: observableRef,
      contextMenu: observableRef,
      commandMenu: observableRef,
      printDialog: observableRef,
      showHelp: observableRef,
      context: computed,
      setEditingItemId: action,
      selectedItem: action,
      setCommandMenu: action,
      setPrintDialog: action,
      updateShowHelp: action,
    });
  }

  get context(): InteractionContext {
    if (this.store.file.currentFile === null) return "dialog";
    if (this.contextMenu.isOpen) return "contextmenu";
    if (this.printDialog.isOpen || this.commandMenu.isOpen) return "dialog";
    if (this.dragging?.status === "drag") return "drag";
    if (this.editingItemId) return "edition";
    if (this.selection.length > 0) return "selection";
    return "none";
  }

  /** Sets the edited item; a non-empty id also becomes the whole selection. */
  setEditingItemId(itemId: string | null): void {
    this.editingItemId = itemId;
    if (itemId) this.selectedItem(itemId);
  }

  /** The selection becomes exactly this one id. */
  selectedItem(itemId: string): void {
    this.selection.replace([itemId]);
  }

  setCommandMenu(state: CommandMenuState): void {
    this.commandMenu = state;
  }

  setPrintDialog(state: PrintDialogState): void {
    this.printDialog = state;
  }

  updateShowHelp(show: boolean): void {
    this.showHelp = show;
  }
}
