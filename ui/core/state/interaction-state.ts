import { action, computed, makeObservable, observable, observableRef, type IObservableArray } from "mobx";
import type { StateStore } from "./state-store";
import { isSelfOrBelow, selfAndAncestors } from "./ancestors";

/** What the user is doing; every command tests it before it runs. First matching rule wins. */
export type InteractionContext = "dialog" | "contextmenu" | "drag" | "edition" | "selection" | "none";

/** Where a drop would land relative to the hovered row: above it, below it, or into it. */
export type HoveredKind = "before" | "after" | "in";

/** What the context-menu entry under the pointer would act on. */
export type ContextHoverType =
  "context-indicator-after" | "context-selection" | "context-selection-mouseposition" | "context-column";

export interface ContainerSize {
  readonly width: number;
  readonly height: number;
}

export interface MousePosition {
  readonly clientX: number;
  readonly clientY: number;
  readonly pageX: number;
  readonly pageY: number;
}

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
  /** "root" or the id of the column's parent item; null while closed. */
  readonly columnId: string | null;
  /** The row under the pointer when the menu opened; null for a column's empty part. */
  readonly itemId: string | null;
  readonly x: number;
  readonly y: number;
}

export interface PrintDialogState {
  readonly isOpen: boolean;
  /** The items to print, absent while closed. */
  readonly firstLevelItemIds?: readonly string[];
}

export interface CommandMenuState {
  readonly isOpen: boolean;
}

export interface SettingsDialogState {
  readonly isOpen: boolean;
}

/** Width of one column place, in CSS pixels. */
export const COLUMN_PLACE_WIDTH = 350;

const closedContextMenu: ContextMenuState = { isOpen: false, columnId: null, itemId: null, x: 0, y: 0 };

/**
 * The interaction state: selection, open path, editing, hover, drag, menus and dialogs.
 * Holds no document data; records held in fields are replaced as a whole.
 */
export class UiState {
  readonly store: StateStore;
  /** The main view's size as last measured. */
  containerSize: ContainerSize = { width: 0, height: 0 };
  /** Selected ids in the order added; the first is the anchor. All are rows of one column. */
  readonly selection: IObservableArray<string> = observable.array<string>();
  /** The open folder chain, top level first. */
  readonly path: IObservableArray<string> = observable.array<string>();
  /** The row a drop would target, updated on every pointer move. */
  hoveredItemId: string | null = null;
  hoveredKind: HoveredKind | null = null;
  editingItemId: string | null = null;
  mousePosition: MousePosition = { clientX: 0, clientY: 0, pageX: 0, pageY: 0 };
  dragging: DragState | null = null;
  /** While a drag runs: the first selected item's ancestors, nearest first, ending with its fixed parent. */
  readonly draggingParents: IObservableArray<string> = observable.array<string>();
  contextHoverType: ContextHoverType | null = null;
  contextHoverTargetItemId: string | null = null;
  contextMenu: ContextMenuState = closedContextMenu;
  commandMenu: CommandMenuState = { isOpen: false };
  printDialog: PrintDialogState = { isOpen: false };
  settingsDialog: SettingsDialogState = { isOpen: false };
  showHelp = false;
  /**
   * Why the latest paste was refused, or took only part of its text (`partly`), for the user; a
   * new refusal is a new object.
   */
  pasteRefusal: { readonly reason: string; readonly partly?: boolean } | null = null;

  constructor(store: StateStore) {
    this.store = store;
    makeObservable(this, {
      containerSize: observableRef,
      hoveredItemId: observableRef,
      hoveredKind: observableRef,
      editingItemId: observableRef,
      mousePosition: observableRef,
      dragging: observableRef,
      contextHoverType: observableRef,
      contextHoverTargetItemId: observableRef,
      contextMenu: observableRef,
      commandMenu: observableRef,
      printDialog: observableRef,
      settingsDialog: observableRef,
      showHelp: observableRef,
      pasteRefusal: observableRef,
      context: computed,
      maxDisplayedColumns: computed,
      setContainerSize: action,
      setEditingItemId: action,
      setMousePosition: action,
      setHoveredItemId: action,
      setDragging: action,
      startDragging: action,
      stopDragging: action,
      selectedItem: action,
      setCommandMenu: action,
      setPrintDialog: action,
      setSettingsDialog: action,
      updateShowHelp: action,
      addItemToSelection: action,
      addItemsToSelection: action,
      openFolder: action,
      updateContextMenu: action,
      updateContextHover: action,
      closeContextMenu: action,
    });
  }

  get context(): InteractionContext {
    // The first rows of a document still being read take the input that only selects.
    if (this.store.file.currentFile === null && this.store.file.loadingFile === null) return "dialog";
    if (this.contextMenu.isOpen) return "contextmenu";
    if (this.printDialog.isOpen || this.commandMenu.isOpen || this.settingsDialog.isOpen) return "dialog";
    if (this.dragging?.status === "drag") return "drag";
    if (this.editingItemId) return "edition";
    if (this.selection.length > 0) return "selection";
    return "none";
  }

  /** Column places of the main view, the root column's included: at least one. */
  get maxDisplayedColumns(): number {
    return Math.max(1, Math.floor(this.containerSize.width / COLUMN_PLACE_WIDTH));
  }

  setContainerSize(width: number, height: number): void {
    this.containerSize = { width, height };
  }

  /** Sets the edited item; a non-empty id also becomes the whole selection. The path stays. */
  setEditingItemId(itemId: string | null): void {
    this.editingItemId = itemId;
    if (itemId) this.selectedItem(itemId);
  }

  setMousePosition(position: MousePosition): void {
    this.mousePosition = position;
  }

  setHoveredItemId(itemId: string | null, kind: HoveredKind | null): void {
    this.hoveredKind = kind;
    this.hoveredItemId = itemId;
  }

  /** Replaces the drag record; the ancestors are taken when a drag starts and dropped when it ends. */
  setDragging(dragging: DragState | null): void {
    if (this.dragging?.status === "start" && dragging?.status === "drag") this.startDragging(dragging);
    if (this.dragging?.status === "drag" && dragging === null) this.stopDragging();
    this.dragging = dragging;
  }

  startDragging(_dragging: DragState): void {
    const first = this.selection[0];
    const items = first === undefined ? [] : [...selfAndAncestors(this.store.pool, first)];
    this.draggingParents.replace(items.map((item) => item.parent_id));
  }

  stopDragging(): void {
    this.draggingParents.clear();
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

  setSettingsDialog(state: SettingsDialogState): void {
    this.settingsDialog = state;
  }

  updateShowHelp(show: boolean): void {
    this.showHelp = show;
  }

  /**
   * Appends a sibling of the anchor shown in an open column. An empty selection is never
   * started here, and an id already selected is not added twice.
   */
  addItemToSelection(itemId: string): void {
    const anchor = this.selection[0];
    if (anchor === undefined || this.selection.includes(itemId)) return;
    const column = this.store.columns.getColumnByChildId(anchor);
    if (column?.columnItems.some((row) => row.item.id === itemId)) this.selection.push(itemId);
  }

  addItemsToSelection(itemIds: readonly string[]): void {
    for (const itemId of itemIds) this.addItemToSelection(itemId);
  }

  /** The path becomes the item's ancestor chain, top level first, down to the item itself. */
  openFolder(itemId: string): void {
    const chain = [...selfAndAncestors(this.store.pool, itemId)].map((item) => item.id);
    this.path.replace(chain.reverse());
  }

  updateContextMenu(state: ContextMenuState): void {
    this.contextMenu = state;
  }

  updateContextHover(type: ContextHoverType | null, targetItemId: string | null = null): void {
    this.contextHoverType = type;
    this.contextHoverTargetItemId = targetItemId;
  }

  /** Closes the menu; the hover fields stay, and show nothing once the context has changed. */
  closeContextMenu(): void {
    this.contextMenu = closedContextMenu;
  }

  /**
   * Whether a drop on the hovered row is allowed: never on a selected row or inside a
   * selected subtree, and never into an ancestor of the dragged items.
   */
  isValidDrop(): boolean {
    const { hoveredItemId, hoveredKind } = this;
    if (this.dragging === null || hoveredItemId === null) return false;
    const { pool } = this.store;
    if (isSelfOrBelow(pool, hoveredItemId, new Set(this.selection))) return false;
    const first = this.selection[0];
    if (hoveredKind === "in" && first !== undefined) {
      for (const item of selfAndAncestors(pool, first)) if (item.parent_id === hoveredItemId) return false;
    }
    return true;
  }
}
