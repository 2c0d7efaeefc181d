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
import { CopyCommand, CutCommand, PasteCommand } from "../commands/clipboard";
import type { Command } from "../commands/command";
import { CreateChildCommand, CreateItemCommand } from "../commands/creation";
import { DeleteCommand } from "../commands/deletion";
import { DuplicateSelectionCommand } from "../commands/duplication";
import { EnterEditCommand } from "../commands/editing";
import { OpenPrintDialogCommand } from "../commands/print";
import {
  MoveSelectionDownCommand,
  MoveSelectionFirstCommand,
  MoveSelectionLastCommand,
  MoveSelectionUpCommand,
} from "../commands/reordering";
import type { CoreStore } from "../commands/core-store";
import { commandMap, type Trigger } from "../commands/trigger-table";
import { uiEvents } from "../commands/ui-events";
import { isMacOS, platformKeys } from "../input/platformKeys";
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
  // still being edited takes the focus back: the menu took it, and the editor handed its text in
  // and stopped taking keys, so without this the keyboard would reach nothing until a click.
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
            uiEvents.emit("startEditing", { itemId: editing, trigger: "ENTER_SELECTED_ITEM" });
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
        <ColumnMenu store={store} columnId={columnId} />
      ) : (
        <ItemMenu store={store} itemId={itemId} />
      )}
    </ContextMenuPopup>
  );
});

interface MenuProps {
  readonly store: CoreStore;
}

/** Entry actions of one menu: hover marks and commands. */
function menuActions(store: CoreStore) {
  const { ui, columns } = store;
  return {
    /** Marks what an entry acts on; a target found missing (undefined) marks nothing. */
    mark:
      (type: ContextHoverType, target: () => string | null | undefined = () => null) =>
      () =>
        runInAction(() => {
          const targetId = target();
          if (targetId !== undefined) ui.updateContextHover(type, targetId);
        }),
    unmark: () => ui.updateContextHover(null, null),
    run: (command: () => Command) => () => store.commands.executeCommand(command()),
    bottomRowOf: (columnId: string) => columns.getColumnById(columnId)?.getLastItem()?.item.id,
  };
}

function ItemMenu({ store, itemId }: MenuProps & { readonly itemId: string }) {
  const { mark, unmark, run, bottomRowOf } = menuActions(store);
  const onSelection = { onMouseEnter: mark("context-selection"), onMouseLeave: unmark };
  // A paste goes after the lowest selected row, whichever row was pressed: the mark shows that place.
  const pastePlace = () => anchorColumn(store)?.getLastItemFromList(store.ui.selection)?.item.id;
  return (
    <>
      <ContextMenuEntry
        label="Rename"
        iconName="pen-to-square"
        trigger={commandMap.EnterEditWithMouse}
        onMouseEnter={mark("context-selection-mouseposition", () => itemId)}
        onMouseLeave={unmark}
        onClick={run(
          () =>
            new EnterEditCommand(commandMap.EnterEditWithMouse, { trigger: "ENTER_SELECTED_ITEM", itemId }),
        )}
      />
      <ContextMenuSeparator />
      <ContextSubmenu label="Create" iconName="plus">
        <ContextMenuEntry
          label="Create below"
          iconName="diagram-next"
          trigger={commandMap.EnterEditWithKeyboard}
          onMouseEnter={mark("context-indicator-after", () => itemId)}
          onMouseLeave={unmark}
          onClick={run(() => new CreateItemCommand(commandMap.CreateItemWithMenu, { afterItemId: itemId }))}
        />
        <ContextMenuEntry
          label="Create child"
          iconName="diagram-subtask"
          trigger={commandMap.CreateChildWithKeyboard}
          onMouseEnter={mark("context-indicator-after", () => bottomRowOf(itemId))}
          onMouseLeave={unmark}
          onClick={run(
            () => new CreateChildCommand(commandMap.CreateItemWithColumnMenu, { parentId: itemId }),
          )}
        />
      </ContextSubmenu>
      <ContextMenuSeparator />
      <ContextMenuEntry
        label="Copy"
        iconName="clipboard"
        trigger={commandMap.CopyWithKeyboard}
        {...onSelection}
        onClick={run(() => new CopyCommand(commandMap.CopyWithMouse))}
      />
      <ContextMenuEntry
        label="Cut"
        iconName="cut"
        trigger={commandMap.CutWithKeyboard}
        {...onSelection}
        onClick={run(() => new CutCommand(commandMap.CutWithMouse))}
      />
      <ContextMenuEntry
        label="Paste"
        iconName="paste"
        trigger={commandMap.PasteWithKeyboard}
        onMouseEnter={mark("context-indicator-after", pastePlace)}
        onMouseLeave={unmark}
        onClick={run(() => new PasteCommand(commandMap.PasteWithMouse))}
      />
      <ContextMenuSeparator />
      <ContextMenuEntry
        label="Duplicate"
        iconName="copy"
        trigger={commandMap.DuplicateSelectionWithKeyboard}
        {...onSelection}
        onClick={run(() => new DuplicateSelectionCommand(commandMap.DuplicateSelectionWithMouse))}
      />
      <ContextMenuSeparator />
      <ContextSubmenu label="Move" iconName="arrows-up-down-left-right" {...onSelection}>
        <ContextMenuEntry
          label="Move to top"
          iconName="arrow-up-to-line"
          trigger={commandMap.MoveSelectionFirstWithKeyboard}
          {...onSelection}
          onClick={run(() => new MoveSelectionFirstCommand(commandMap.MoveSelectionFirstWithKeyboard))}
        />
        <ContextMenuEntry
          label="Move up"
          iconName="arrow-up"
          trigger={commandMap.MoveSelectionUpWithKeyboard}
          {...onSelection}
          onClick={run(() => new MoveSelectionUpCommand(commandMap.MoveSelectionUpWithKeyboard))}
        />
        <ContextMenuEntry
          label="Move down"
          iconName="arrow-down"
          trigger={commandMap.MoveSelectionDownWithKeyboard}
          {...onSelection}
          onClick={run(() => new MoveSelectionDownCommand(commandMap.MoveSelectionDownWithKeyboard))}
        />
        <ContextMenuEntry
          label="Move to bottom"
          iconName="arrow-down-to-line"
          trigger={commandMap.MoveSelectionLastWithKeyboard}
          {...onSelection}
          onClick={run(() => new MoveSelectionLastCommand(commandMap.MoveSelectionLastWithKeyboard))}
        />
      </ContextSubmenu>
      <ContextMenuSeparator />
      <ContextMenuEntry
        label="Delete"
        iconName="trash"
        trigger={commandMap.DeleteWithKeyboard}
        {...onSelection}
        onClick={run(() => new DeleteCommand(commandMap.DeleteWithKeyboard))}
      />
    </>
  );
}

function ColumnMenu({ store, columnId }: MenuProps & { readonly columnId: string }) {
  const { mark, unmark, run, bottomRowOf } = menuActions(store);
  // Both act after the column's bottom row, or on the empty column as a whole.
  const onColumnEnd = {
    onMouseEnter: () =>
      runInAction(() => {
        const bottom = bottomRowOf(columnId);
        if (bottom === undefined) store.ui.updateContextHover("context-column", null);
        else store.ui.updateContextHover("context-indicator-after", bottom);
      }),
    onMouseLeave: unmark,
  };
  const createNewItem = (): Command => {
    const bottom = runInAction(() => bottomRowOf(columnId));
    return bottom === undefined
      ? new CreateChildCommand(commandMap.CreateItemWithColumnMenu, { parentId: columnId })
      : new CreateItemCommand(commandMap.CreateItemWithMenu, { afterItemId: bottom });
  };
  return (
    <>
      <ContextMenuEntry
        label="Create new item"
        iconName="plus"
        trigger={commandMap.CreateItemWithMenu}
        {...onColumnEnd}
        onClick={run(createNewItem)}
      />
      <ContextMenuSeparator />
      <ContextMenuEntry
        label="Print"
        iconName="print"
        trigger={commandMap.OpenPrintDialogWithKeyboard}
        onMouseEnter={mark("context-column")}
        onMouseLeave={unmark}
        onClick={run(
          () => new OpenPrintDialogCommand(commandMap.OpenPrintDialogWithKeyboard, { parentId: columnId }),
        )}
      />
      <ContextMenuSeparator />
      <ContextMenuEntry
        label="Paste"
        iconName="paste"
        trigger={commandMap.PasteWithKeyboard}
        {...onColumnEnd}
        onClick={run(() => new PasteCommand(commandMap.PasteWithMouse, { columnId }))}
      />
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
