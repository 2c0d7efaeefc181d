import { computed, makeObservable, reaction, type IComputedValue, type IReactionDisposer } from "mobx";
import type { StateStore } from "./state-store";
import { ROOT_ID } from "../model/ids";
import type { Item } from "../model/item";

/** The look of a row, written into its `data-state` attribute. */
export type RowState =
  | "none"
  | "selected"
  | "path"
  | "editing"
  | "can-editing"
  | "can-editing-and-path"
  | "picking"
  | "dragging"
  | "dragover-before"
  | "dragover-after"
  | "dragover-in"
  | "context-selection"
  | "context-indicator-after";

/**
 * The column view model: the root column and one column per id of `ui.path`, each listing
 * its parent's children. Derived from the pool's parent index and the interaction state.
 */
export class Columns {
  readonly store: StateStore;
  readonly rootColumn: Column;
  /** The path's columns as last derived, kept so that an id staying on the path keeps its column. */
  private pathColumns: Column[] = [];
  /** The columns as last displayed, to tell which one leaves the places. */
  private lastDisplayed: Column[] = [];
  private kept: Column | undefined;

  constructor(store: StateStore) {
    this.store = store;
    this.rootColumn = new Column(store, ROOT_ID);
    makeObservable(this, { allColumns: computed, displayedColumns: computed });
  }

  /** The root column, then one column per path id, in path order. */
  get allColumns(): Column[] {
    const previous = new Map(this.pathColumns.map((column) => [column.columnId, column]));
    const kept = this.kept;
    if (kept !== undefined && !previous.has(kept.columnId)) previous.set(kept.columnId, kept);
    this.pathColumns = this.store.ui.path.map((id) => previous.get(id) ?? new Column(this.store, id));
    return [this.rootColumn, ...this.pathColumns];
  }

  /**
   * The columns drawn in the window's places, left to right. With two places or more the root
   * column, which holds the main menu, keeps the first; the others show the path's columns from
   * its start, cut at the right, unless the column of the edited item, or else of the
   * selection's anchor, lies further: then they end with that column, so that what the keys act
   * on is always on screen. A single place shows that column alone.
   */
  get displayedColumns(): Column[] {
    const all = this.allColumns;
    const { ui } = this.store;
    const places = ui.maxDisplayedColumns;
    const focused = ui.editingItemId || ui.selection[0];
    const column = focused === undefined ? undefined : this.getColumnByChildId(focused);
    const at = column === undefined ? 0 : all.indexOf(column);
    const first = Math.max(1, at - places + 2);
    const shown = places === 1 ? [all[at]] : [all[0], ...all.slice(first, first + places - 1)];
    const gone = this.lastDisplayed.filter((before) => before !== this.rootColumn && !shown.includes(before));
    if (gone.length > 0) this.kept = gone[gone.length - 1];
    else if (this.kept !== undefined && shown.includes(this.kept)) this.kept = undefined;
    this.lastDisplayed = shown;
    return shown;
  }

  /**
   * The column that last left the places, while it has not come back: the view keeps its rows,
   * hidden, so that showing it again (a removal taken back, a selection going back to its
   * folder) makes none anew; its id coming back onto the path finds the same column. Read after
   * `displayedColumns`, which sets it.
   */
  get keptColumn(): Column | undefined {
    return this.kept;
  }

  /** Only the root column and the path's columns are found. */
  getColumnById(columnId: string): Column | undefined {
    return this.allColumns.find((column) => column.columnId === columnId);
  }

  /** The shown column that lists this item; none for a trashed item or a closed parent. */
  getColumnByChildId(itemId: string): Column | undefined {
    const item = this.store.pool.getItemById(itemId);
    return item === undefined ? undefined : this.getColumnById(item.parent_id);
  }

  /** The item's row in a shown column. */
  getColumnItemByItemId(itemId: string): ColumnItem | undefined {
    return this.getColumnByChildId(itemId)?.findRow(itemId);
  }
}

/** The rows of one parent: "root" or an item on the path. */
export class Column {
  readonly store: StateStore;
  readonly columnId: string;
  /** One row object per item for as long as the column lives, so rows keep their identity. */
  private readonly rows = new WeakMap<Item, ColumnItem>();
  /** What keeps the progress of drawn folder rows observed; see `holdProgress`. */
  private readonly progressHolds = new Map<ColumnItem, IReactionDisposer>();

  constructor(store: StateStore, columnId: string) {
    this.store = store;
    this.columnId = columnId;
    makeObservable(this, { parentItem: computed, columnItems: computed, disabled: computed });
  }

  /** The item whose children are listed; none for the root column. */
  get parentItem(): Item | undefined {
    return this.store.pool.getItemById(this.columnId);
  }

  /** The parent's children in position order; trashed items are nobody's children. */
  get columnItems(): ColumnItem[] {
    return this.store.pool.getItemsByParentId(this.columnId).map((item) => this.rowOf(item));
  }

  /** The column listing a dragged item's children, hidden while the drag runs. */
  get disabled(): boolean {
    const { ui } = this.store;
    return ui.context === "drag" && ui.selection.includes(this.columnId);
  }

  getFirstItem(): ColumnItem | undefined {
    return this.columnItems[0];
  }

  getLastItem(): ColumnItem | undefined {
    const rows = this.columnItems;
    return rows[rows.length - 1];
  }

  /** The topmost row whose item is listed, whatever the list's order. */
  getFirstItemFromList(itemIds: readonly string[]): ColumnItem | undefined {
    return this.columnItems[this.firstIndexOf(itemIds)];
  }

  /** The bottommost row whose item is listed. */
  getLastItemFromList(itemIds: readonly string[]): ColumnItem | undefined {
    return this.columnItems[this.lastIndexOf(itemIds)];
  }

  /** The row just above the topmost listed row. */
  getPreviousItemFromList(itemIds: readonly string[]): ColumnItem | undefined {
    const at = this.firstIndexOf(itemIds);
    return at > 0 ? this.columnItems[at - 1] : undefined;
  }

  /** The row just below the bottommost listed row. */
  getNextItemFromList(itemIds: readonly string[]): ColumnItem | undefined {
    const at = this.lastIndexOf(itemIds);
    return at >= 0 ? this.columnItems[at + 1] : undefined;
  }

  /** The row of this item, or none when the column does not list it. */
  findRow(itemId: string): ColumnItem | undefined {
    return this.columnItems.find((row) => row.item.id === itemId);
  }

  /**
   * Keeps the row's progress observed until `releaseProgress`. A folder's progress walks its
   * whole subtree: a row scrolled or pushed out of the drawn range would otherwise let go of
   * all of it at once, and walk it again when it comes back.
   */
  holdProgress(row: ColumnItem): void {
    if (this.progressHolds.has(row)) return;
    this.progressHolds.set(
      row,
      reaction(
        () => row.item.progression,
        () => {},
      ),
    );
  }

  /** Lets go of every held progress: the column is no longer drawn. */
  releaseProgress(): void {
    for (const dispose of this.progressHolds.values()) dispose();
    this.progressHolds.clear();
  }

  private firstIndexOf(itemIds: readonly string[]): number {
    const wanted = new Set(itemIds);
    return this.columnItems.findIndex((row) => wanted.has(row.item.id));
  }

  private lastIndexOf(itemIds: readonly string[]): number {
    const wanted = new Set(itemIds);
    const rows = this.columnItems;
    for (let at = rows.length - 1; at >= 0; at--) if (wanted.has(rows[at].item.id)) return at;
    return -1;
  }

  private rowOf(item: Item): ColumnItem {
    let row = this.rows.get(item);
    if (row === undefined) this.rows.set(item, (row = new ColumnItem(item, this)));
    return row;
  }
}

/**
 * One item as shown in one column. A column makes one for each of its parent's children, most
 * of which are never drawn, so the row's derived state is set up only when first read.
 */
export class ColumnItem {
  readonly item: Item;
  readonly column: Column;
  private derivedState: IComputedValue<RowState> | undefined;

  constructor(item: Item, column: Column) {
    this.item = item;
    this.column = column;
  }

  get hasChildren(): boolean {
    return this.item.hasChildren;
  }

  /** How the row looks; a view redraws when this value changes, not whenever the selection does. */
  get state(): RowState {
    this.derivedState ??= computed(() => this.deriveState());
    return this.derivedState.get();
  }

  private deriveState(): RowState {
    const { ui } = this.column.store;
    const id = this.item.id;
    const selected = ui.selection.includes(id);
    switch (ui.context) {
      case "contextmenu": {
        const type = ui.contextHoverType;
        const target = ui.contextHoverTargetItemId === id;
        if (type === "context-indicator-after" && target) return "context-indicator-after";
        if (type === "context-selection" && selected) return "context-selection";
        if (type === "context-selection-mouseposition" && target) return "context-selection";
        // Until an entry is hovered, the menu acts on the selection, which keeps its mark.
        return type === null && selected ? "selected" : "none";
      }
      case "drag":
        // The drop test runs for the hovered row only.
        if (!selected && ui.hoveredItemId === id && ui.isValidDrop()) {
          if (ui.hoveredKind === "before") return "dragover-before";
          if (ui.hoveredKind === "after") return "dragover-after";
          return "dragover-in";
        }
        return selected ? "picking" : "dragging";
      default: {
        const editing = ui.editingItemId;
        if (editing === id) return "editing";
        const onPath = ui.path.includes(id);
        if (editing) return onPath ? "can-editing-and-path" : "can-editing";
        if (selected) return "selected";
        return onPath ? "path" : "none";
      }
    }
  }

  /** The row just above in the column's current rows; none at the top or once the item has left. */
  getPreviousItem(): ColumnItem | undefined {
    const rows = this.column.columnItems;
    const at = rows.indexOf(this);
    return at > 0 ? rows[at - 1] : undefined;
  }

  /** The row just below; none at the bottom or once the item has left. */
  getNextItem(): ColumnItem | undefined {
    const rows = this.column.columnItems;
    const at = rows.indexOf(this);
    return at >= 0 ? rows[at + 1] : undefined;
  }
}
