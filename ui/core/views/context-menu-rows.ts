import { runInAction } from "mobx";
import { anchorColumn } from "../commands/anchor";
import type { Command } from "../commands/command";
import type { CoreStore } from "../commands/core-store";
import { coreActions } from "../commands/trigger-actions";
import { commandMap, type Trigger } from "../commands/trigger-table";
import type { ContextHoverType } from "../state/interaction-state";
import type { IconName } from "./icon-names";

// The two context menus as tables of rows: the menu of a pressed row and that of a column's
// empty part. Each entry runs the command of a trigger row and shows that row's keys.

/** What an entry marks while the pointer rests on it; undefined (a target found missing) marks nothing. */
export type Mark = (
  store: CoreStore,
  target: string,
) => readonly [ContextHoverType, string | null] | undefined;

/** One entry of a menu: the keys it shows, what it marks, and the command it runs on the menu's target. */
export interface EntryRow {
  readonly label: string;
  readonly iconName: IconName;
  /** The row whose key caps the entry shows, when it is a keyboard row. */
  readonly keys: Trigger;
  readonly marks: Mark;
  readonly runs: (target: string, store: CoreStore) => Command;
}

interface SubmenuRow {
  readonly label: string;
  readonly iconName: IconName;
  readonly marks?: Mark;
  readonly entries: readonly EntryRow[];
}

export type MenuRow = EntryRow | SubmenuRow | "separator";

const bottomRowOf = (store: CoreStore, columnId: string) =>
  store.columns.getColumnById(columnId)?.getLastItem()?.item.id;

const marks = {
  selection: () => ["context-selection", null],
  pressedRow: (_store, itemId) => ["context-selection-mouseposition", itemId],
  afterRow: (_store, itemId) => ["context-indicator-after", itemId],
  afterChildren: (store, itemId) => {
    const bottom = bottomRowOf(store, itemId);
    return bottom === undefined ? undefined : ["context-indicator-after", bottom];
  },
  // A paste goes after the lowest selected row, whichever row was pressed: the mark shows that place.
  pastePlace: (store) => {
    const place = anchorColumn(store)?.getLastItemFromList(store.ui.selection)?.item.id;
    return place === undefined ? undefined : ["context-indicator-after", place];
  },
  column: () => ["context-column", null],
  // Both column entries act after the column's bottom row, or on the empty column as a whole.
  columnEnd: (store, columnId) => {
    const bottom = bottomRowOf(store, columnId);
    return bottom === undefined ? ["context-column", null] : ["context-indicator-after", bottom];
  },
} as const satisfies Record<string, Mark>;

/** An entry on the selection that runs the command of the very keyboard row whose caps it shows. */
function selectionEntry(
  label: string,
  iconName: IconName,
  name:
    | "MoveSelectionFirstWithKeyboard"
    | "MoveSelectionUpWithKeyboard"
    | "MoveSelectionDownWithKeyboard"
    | "MoveSelectionLastWithKeyboard"
    | "DeleteWithKeyboard",
): EntryRow {
  return { label, iconName, keys: commandMap[name], marks: marks.selection, runs: () => coreActions[name]() };
}

/** The menu of a pressed row; its target is the row's item. */
export const itemMenuRows: readonly MenuRow[] = [
  {
    label: "Rename",
    iconName: "pen-to-square",
    keys: commandMap.EnterEditWithMouse,
    marks: marks.pressedRow,
    runs: (itemId) => coreActions.EnterEditWithMouse({ itemId }),
  },
  "separator",
  {
    label: "Create",
    iconName: "plus",
    entries: [
      {
        label: "Create below",
        iconName: "diagram-next",
        keys: commandMap.EnterEditWithKeyboard,
        marks: marks.afterRow,
        runs: (itemId) => coreActions.CreateItemWithMenu({ afterItemId: itemId }),
      },
      {
        label: "Create child",
        iconName: "diagram-subtask",
        keys: commandMap.CreateChildWithKeyboard,
        marks: marks.afterChildren,
        runs: (itemId) => coreActions.CreateItemWithColumnMenu({ parentId: itemId }),
      },
    ],
  },
  "separator",
  {
    label: "Copy",
    iconName: "clipboard",
    keys: commandMap.CopyWithKeyboard,
    marks: marks.selection,
    runs: () => coreActions.CopyWithMouse(),
  },
  {
    label: "Cut",
    iconName: "cut",
    keys: commandMap.CutWithKeyboard,
    marks: marks.selection,
    runs: () => coreActions.CutWithMouse(),
  },
  {
    label: "Paste",
    iconName: "paste",
    keys: commandMap.PasteWithKeyboard,
    marks: marks.pastePlace,
    runs: () => coreActions.PasteWithMouse(),
  },
  "separator",
  {
    label: "Duplicate",
    iconName: "copy",
    keys: commandMap.DuplicateSelectionWithKeyboard,
    marks: marks.selection,
    runs: () => coreActions.DuplicateSelectionWithMouse(),
  },
  "separator",
  {
    label: "Move",
    iconName: "arrows-up-down-left-right",
    marks: marks.selection,
    entries: [
      selectionEntry("Move to top", "arrow-up-to-line", "MoveSelectionFirstWithKeyboard"),
      selectionEntry("Move up", "arrow-up", "MoveSelectionUpWithKeyboard"),
      selectionEntry("Move down", "arrow-down", "MoveSelectionDownWithKeyboard"),
      selectionEntry("Move to bottom", "arrow-down-to-line", "MoveSelectionLastWithKeyboard"),
    ],
  },
  "separator",
  selectionEntry("Delete", "trash", "DeleteWithKeyboard"),
];

/** The menu of a column's empty part; its target is the column ("root" or the parent item's id). */
export const columnMenuRows: readonly MenuRow[] = [
  {
    label: "Create new item",
    iconName: "plus",
    keys: commandMap.CreateItemWithMenu,
    marks: marks.columnEnd,
    runs: (columnId, store) => {
      const bottom = runInAction(() => bottomRowOf(store, columnId));
      return bottom === undefined
        ? coreActions.CreateItemWithColumnMenu({ parentId: columnId })
        : coreActions.CreateItemWithMenu({ afterItemId: bottom });
    },
  },
  "separator",
  {
    label: "Print",
    iconName: "print",
    keys: commandMap.OpenPrintDialogWithKeyboard,
    marks: marks.column,
    runs: (columnId) => coreActions.OpenPrintDialogWithKeyboard({ parentId: columnId }),
  },
  "separator",
  {
    label: "Paste",
    iconName: "paste",
    keys: commandMap.PasteWithKeyboard,
    marks: marks.columnEnd,
    runs: (columnId) => coreActions.PasteWithMouse({ columnId }),
  },
];
