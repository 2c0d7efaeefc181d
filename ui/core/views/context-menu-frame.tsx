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
import type { Trigger } from "../commands/trigger-table";
import { useStore } from "../commands/store-context";
import { isMacOS, platformKeys } from "../input/platform-keys";
import "./context-menu.css";
import { Icon } from "./Icon";
import type { IconName } from "./icon-names";
import { ShortcutLabel } from "./ShortcutLabel";

// The context menu's floating frame: the popup at the pointer, its entries, submenus and
// separators. What a menu holds is a table of rows (`context-menu-rows.ts`).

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
