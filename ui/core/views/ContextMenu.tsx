import {
  autoUpdate,
  flip,
  FloatingFocusManager,
  FloatingList,
  FloatingNode,
  FloatingPortal,
  FloatingTree,
  offset,
  safePolygon,
  shift,
  useDismiss,
  useFloating,
  useFloatingNodeId,
  useHover,
  useInteractions,
  useListItem,
  useListNavigation,
  useMergeRefs,
  useRole,
  type Middleware,
  type Placement,
} from "@floating-ui/react";
import { reaction, runInAction } from "mobx";
import { observer } from "mobx-react-lite";
import {
  createContext,
  useContext,
  useEffect,
  useRef,
  useState,
  type CSSProperties,
  type HTMLProps,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
} from "react";
import { anchorColumn } from "../commands/anchor";
import type { Command } from "../commands/command";
import type { CoreStore } from "../commands/core-store";
import { coreActions } from "../commands/trigger-actions";
import { commandMap, type Trigger } from "../commands/trigger-table";
import { uiEvents } from "../commands/ui-events";
import { isMacOS, platformKeys } from "../input/platform-keys";
import type { ContextHoverType } from "../state/interaction-state";
import "./context-menu.css";
import { Icon } from "./Icon";
import type { IconName } from "./icon-names";
import { ShortcutLabel } from "./ShortcutLabel";
import { useStore } from "../commands/store-context";

/** The element the menu is placed into. */
export const CONTEXT_MENU_CONTAINER_ID = "context-menu-container";

/** The main popup's width, in pixels; it opens centred below a point half of it right of the pointer. */
export const MENU_WIDTH = 250;

/** How long the pointer rests on a submenu's entry before the submenu opens, in milliseconds. */
export const SUBMENU_DELAY = 100;

const WINDOW_MARGIN = 5;

/** Below the pointer, top edge 7 px above it; above it when there is no room, always 5 px inside the window. */
export const popupPlacement: { placement: Placement; middleware: Middleware[] } = {
  placement: "bottom",
  middleware: [offset(-7), flip({ padding: WINDOW_MARGIN }), shift({ padding: WINDOW_MARGIN })],
};

/** Beside its entry, 8 px away with its top 4 px above the entry's; on the left when there is no room. */
export const submenuPlacement: { placement: Placement; middleware: Middleware[] } = {
  placement: "right-start",
  middleware: [
    offset({ mainAxis: 8, alignmentAxis: -4 }),
    flip({ padding: WINDOW_MARGIN }),
    shift({ padding: WINDOW_MARGIN }),
  ],
};

export interface AnchorPoint {
  readonly x: number;
  readonly y: number;
}

/** What the entries of one popup share: its highlight, its list navigation and how the menu closes. */
interface PopupContext {
  readonly activeIndex: number | null;
  readonly getItemProps: (props?: HTMLProps<HTMLElement>) => Record<string, unknown>;
  readonly closeMenu: () => void;
  /** Submenus lie outside the main popup: a left press on their entries closes the menu at once. */
  readonly closesOnPress: boolean;
}

const PopupContext = createContext<PopupContext | null>(null);

function usePopup(): PopupContext {
  const popup = useContext(PopupContext);
  if (popup === null) throw new Error("A context menu entry must lie inside a ContextMenuPopup");
  return popup;
}

const isChoiceKey = (event: KeyboardEvent) => event.key === "Enter" || event.key === " ";

/** Enter and Space choose within the menu; the keyboard bindings (Enter edits) never see them. */
function keepChoiceKeys(event: KeyboardEvent): void {
  if (isChoiceKey(event)) event.stopPropagation();
}

function containerElement(): HTMLElement | null {
  return document.getElementById(CONTEXT_MENU_CONTAINER_ID);
}

/** The item menu or the column menu, while `ui.contextMenu` is open. */
export const ContextMenu = observer(function ContextMenu() {
  const store = useStore();
  const { ui } = store;

  // However the menu closed, no mark of its entries survives into the next opening, and an item
  // still being edited takes the focus back, with its caret where it was: the menu took the
  // focus, so without this the keyboard would reach nothing until a click.
  useEffect(
    () =>
      reaction(
        () => ui.contextMenu.isOpen,
        (isOpen) => {
          if (isOpen) return;
          if (ui.contextHoverType !== null || ui.contextHoverTargetItemId !== null) {
            ui.updateContextHover(null, null);
          }
          const editing = ui.editingItemId;
          if (editing && ui.context === "edition") {
            uiEvents.emit("startEditing", { itemId: editing, trigger: "CHANGE_ITEM_CARET" });
          }
        },
      ),
    [ui],
  );

  const { isOpen, columnId, itemId, x, y } = ui.contextMenu;
  if (!isOpen || columnId === null) return null;
  const close = () =>
    runInAction(() => {
      ui.updateContextHover(null, null);
      ui.closeContextMenu();
    });
  return (
    // Each opening is a popup of its own, with no highlight or open submenu of the one before.
    <ContextMenuPopup
      key={`${x}:${y}:${columnId}:${itemId}`}
      anchorPoint={{ x, y }}
      state="open"
      onClose={close}
      onOpen={() => void store.host.focusWindow().catch(() => undefined)}
    >
      {itemId === null ? (
        <MenuFromRows store={store} rows={columnMenuRows} target={columnId} />
      ) : (
        <MenuFromRows store={store} rows={itemMenuRows} target={itemId} />
      )}
    </ContextMenuPopup>
  );
});

/** What an entry marks while the pointer rests on it; undefined (a target found missing) marks nothing. */
type Mark = (store: CoreStore, target: string) => readonly [ContextHoverType, string | null] | undefined;

/** One entry of a menu: the keys it shows, what it marks, and the command it runs on the menu's target. */
interface EntryRow {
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

type MenuRow = EntryRow | SubmenuRow | "separator";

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

interface MenuProps {
  readonly store: CoreStore;
  readonly rows: readonly MenuRow[];
  /** The item or column the menu opened on. */
  readonly target: string;
}

/** A menu drawn from its table of rows. */
function MenuFromRows({ store, rows, target }: MenuProps) {
  const { ui } = store;
  const hover = (mark: Mark | undefined) =>
    mark && {
      onMouseEnter: () =>
        runInAction(() => {
          const marked = mark(store, target);
          if (marked !== undefined) ui.updateContextHover(...marked);
        }),
      onMouseLeave: () => ui.updateContextHover(null, null),
    };
  const entry = (row: EntryRow) => (
    <ContextMenuEntry
      key={row.label}
      label={row.label}
      iconName={row.iconName}
      trigger={row.keys}
      {...hover(row.marks)}
      onClick={() => store.commands.executeCommand(row.runs(target, store))}
    />
  );
  return (
    <>
      {rows.map((row, index) =>
        row === "separator" ? (
          <ContextMenuSeparator key={"separator " + index} />
        ) : "entries" in row ? (
          <ContextSubmenu key={row.label} label={row.label} iconName={row.iconName} {...hover(row.marks)}>
            {row.entries.map(entry)}
          </ContextSubmenu>
        ) : (
          entry(row)
        ),
      )}
    </>
  );
}

export interface ContextMenuPopupProps {
  readonly anchorPoint: AnchorPoint;
  readonly state: "open" | "closed";
  readonly onClose: () => void;
  readonly onOpen: () => void;
  readonly children?: ReactNode;
}

/**
 * The menu's frame: a non-modal popup at the pointer that takes the keyboard focus (arrows move
 * the highlight, wrapping; Escape closes), and closes on a press outside it and its submenus or
 * when the focus leaves them.
 */
export function ContextMenuPopup(props: ContextMenuPopupProps) {
  return (
    <FloatingTree>
      <MainPopup {...props} />
    </FloatingTree>
  );
}

function MainPopup({ anchorPoint, state, onClose, onOpen, children }: ContextMenuPopupProps) {
  const open = state === "open";
  const nodeId = useFloatingNodeId();
  const listRef = useRef<Array<HTMLElement | null>>([]);
  const [activeIndex, setActiveIndex] = useState<number | null>(null);
  const { refs, floatingStyles, context } = useFloating({
    nodeId,
    open,
    onOpenChange: (next) => {
      if (!next) onClose();
    },
    strategy: "fixed",
    whileElementsMounted: autoUpdate,
    ...popupPlacement,
  });
  const { getFloatingProps, getItemProps } = useInteractions([
    useDismiss(context),
    useRole(context, { role: "menu" }),
    useListNavigation(context, { listRef, activeIndex, onNavigate: setActiveIndex, loop: true }),
  ]);
  const latestOnOpen = useRef(onOpen);
  latestOnOpen.current = onOpen;
  useEffect(() => {
    if (open) latestOnOpen.current();
  }, [open]);

  // A zero-size element at the anchor: the popup is placed against it, and the focus is
  // watched leaving the two of them.
  const anchorStyle: CSSProperties = {
    position: "fixed",
    left: anchorPoint.x + MENU_WIDTH / 2,
    top: anchorPoint.y,
    width: 0,
    height: 0,
  };
  return (
    <FloatingNode id={nodeId}>
      <FloatingPortal root={containerElement()}>
        <div ref={refs.setReference} style={anchorStyle} aria-hidden />
        {open && (
          <FloatingFocusManager context={context} modal={false} initialFocus={refs.floating}>
            <div
              ref={refs.setFloating}
              className="context-menu"
              tabIndex={-1}
              style={{ ...floatingStyles, width: MENU_WIDTH }}
              {...getFloatingProps({ onKeyDown: keepChoiceKeys })}
            >
              <PopupContext.Provider
                value={{ activeIndex, getItemProps, closeMenu: onClose, closesOnPress: false }}
              >
                <FloatingList elementsRef={listRef}>{children}</FloatingList>
              </PopupContext.Provider>
            </div>
          </FloatingFocusManager>
        )}
      </FloatingPortal>
    </FloatingNode>
  );
}

export interface ContextMenuEntryProps {
  readonly label: string;
  readonly iconName: IconName;
  /** The row whose keys the entry shows, when it is a keyboard row. */
  readonly trigger?: Trigger;
  /** Runs on the press of any mouse button on the entry, and on Enter or Space. */
  readonly onClick?: () => void;
  readonly onMouseEnter?: () => void;
  readonly onMouseLeave?: () => void;
  readonly disabled?: boolean;
}

/**
 * One entry. Its action runs on the press, while the menu is still open; the press goes no
 * further, so the window's handlers never take it for a press beside every row. The main
 * popup closes on the click that completes a left press, a submenu at the left press itself.
 */
export function ContextMenuEntry({
  label,
  iconName,
  trigger,
  onClick,
  onMouseEnter,
  onMouseLeave,
  disabled = false,
}: ContextMenuEntryProps) {
  const popup = usePopup();
  const item = useListItem({ label: disabled ? null : label });
  const choose = (event: KeyboardEvent) => {
    if (!isChoiceKey(event)) return;
    event.preventDefault();
    event.stopPropagation();
    if (disabled) return;
    try {
      onClick?.();
    } finally {
      popup.closeMenu();
    }
  };
  return (
    <div
      ref={item.ref}
      role="menuitem"
      className="context-menu-entry"
      aria-disabled={disabled || undefined}
      data-active={popup.activeIndex === item.index || undefined}
      tabIndex={popup.activeIndex === item.index ? 0 : -1}
      {...popup.getItemProps({
        onMouseDown: (event: MouseEvent) => {
          // The press moves no focus: a command may just have given it to an editor.
          event.preventDefault();
          event.stopPropagation();
          if (disabled) return;
          try {
            onClick?.();
          } finally {
            if (popup.closesOnPress && event.button === 0) popup.closeMenu();
          }
        },
        onClick: () => {
          if (!disabled) popup.closeMenu();
        },
        onKeyDown: choose,
        onMouseEnter,
        onMouseLeave,
      })}
    >
      <EntryParts label={label} iconName={iconName} trigger={trigger} />
    </div>
  );
}

function EntryParts({
  label,
  iconName,
  trigger,
}: Pick<ContextMenuEntryProps, "label" | "iconName" | "trigger">) {
  const { platform } = useStore().host;
  return (
    <>
      <Icon name={iconName} fixedWidth className="context-menu-icon" />
      <span className="context-menu-label">{label}</span>
      {trigger?.type === "Keyboard" && (
        <ShortcutLabel isMac={isMacOS(platform)} shortcut={platformKeys(trigger, platform)} />
      )}
    </>
  );
}

export interface ContextSubmenuProps {
  readonly label: string;
  readonly iconName: IconName;
  readonly onMouseEnter?: () => void;
  readonly onMouseLeave?: () => void;
  readonly children?: ReactNode;
}

/** An entry whose submenu opens once the pointer has rested on it; a press on it does nothing. */
export function ContextSubmenu({
  label,
  iconName,
  onMouseEnter,
  onMouseLeave,
  children,
}: ContextSubmenuProps) {
  const parent = usePopup();
  const item = useListItem({ label });
  const nodeId = useFloatingNodeId();
  const listRef = useRef<Array<HTMLElement | null>>([]);
  const [open, setOpen] = useState(false);
  const [activeIndex, setActiveIndex] = useState<number | null>(null);
  const { refs, floatingStyles, context } = useFloating({
    nodeId,
    open,
    onOpenChange: setOpen,
    strategy: "fixed",
    whileElementsMounted: autoUpdate,
    ...submenuPlacement,
  });
  const { getReferenceProps, getFloatingProps, getItemProps } = useInteractions([
    useHover(context, {
      delay: { open: SUBMENU_DELAY },
      handleClose: safePolygon({ blockPointerEvents: false }),
    }),
    useRole(context, { role: "menu" }),
    useDismiss(context, { bubbles: true }),
    useListNavigation(context, {
      listRef,
      activeIndex,
      onNavigate: setActiveIndex,
      nested: true,
      loop: true,
    }),
  ]);
  const ref = useMergeRefs([refs.setReference, item.ref]);
  const active = parent.activeIndex === item.index;
  return (
    <FloatingNode id={nodeId}>
      <div
        ref={ref}
        role="menuitem"
        className="context-menu-entry"
        data-active={active || undefined}
        tabIndex={active ? 0 : -1}
        {...getReferenceProps(
          parent.getItemProps({
            onMouseDown: (event: MouseEvent) => {
              event.preventDefault();
              event.stopPropagation();
            },
            onMouseEnter,
            onMouseLeave,
          }),
        )}
      >
        <EntryParts label={label} iconName={iconName} />
        <Icon name="angle-right" className="context-menu-submenu-arrow" />
      </div>
      {open && (
        <FloatingPortal root={containerElement()}>
          <FloatingFocusManager context={context} modal={false} initialFocus={-1} returnFocus={false}>
            <div
              ref={refs.setFloating}
              className="context-submenu"
              style={floatingStyles}
              {...getFloatingProps({ onKeyDown: keepChoiceKeys })}
            >
              <PopupContext.Provider
                value={{ activeIndex, getItemProps, closeMenu: parent.closeMenu, closesOnPress: true }}
              >
                <FloatingList elementsRef={listRef}>{children}</FloatingList>
              </PopupContext.Provider>
            </div>
          </FloatingFocusManager>
        </FloatingPortal>
      )}
    </FloatingNode>
  );
}

/** A line between groups of entries. */
export function ContextMenuSeparator() {
  return <div role="separator" className="context-menu-separator" />;
}
