import {
  FloatingFocusManager,
  FloatingPortal,
  arrow,
  autoUpdate,
  flip,
  offset,
  shift,
  useClick,
  useDismiss,
  useFloating,
  useInteractions,
  useListNavigation,
  useRole,
  type Placement,
} from "@floating-ui/react";
import { isVirtualClick } from "@floating-ui/react/utils";
import {
  Fragment,
  useRef,
  useState,
  type ButtonHTMLAttributes,
  type CSSProperties,
  type KeyboardEvent,
  type MouseEvent,
  type Ref,
} from "react";
import { useRootStore, type RootStore } from "./root-store";
import { Icon } from "../core/views/Icon";
import type { IconName } from "../core/views/icon-names";
import { documentActions } from "../documents/document-actions";
import { closeDocument } from "./close-document";

interface MenuEntry {
  readonly text: string;
  readonly iconName: IconName;
  readonly run: (store: RootStore) => void;
  /** A separator line stands above the entry. */
  readonly separated?: boolean;
}

const entries: readonly MenuEntry[] = [
  {
    text: "New file",
    iconName: "file",
    run: (store) => store.commands.executeCommand(documentActions.NewFileWithMouse()),
  },
  {
    text: "Open file",
    iconName: "folder",
    run: (store) => store.commands.executeCommand(documentActions.OpenFileWithMouse()),
  },
  {
    text: "Close file",
    iconName: "file-circle-xmark",
    separated: true,
    run: closeDocument,
  },
  {
    text: "Settings",
    iconName: "cog",
    separated: true,
    run: (store) => store.ui.setSettingsDialog({ isOpen: true }),
  },
];

const popupGap = 8;
const edgeMargin = 5;
// How far the arrow's peak stands beyond the popup's edge; a side arrow is turned a quarter round,
// which moves its box 5 px further out.
const arrowBeyondEdge = { top: 8, bottom: 8, left: 13, right: 13 } as const;
const arrowTurn = { bottom: 0, top: 180, right: -90, left: 90 } as const;
const facingEdge = { top: "bottom", bottom: "top", left: "right", right: "left" } as const;

/**
 * The open menu has the keyboard to itself. The interaction context stays as it was while the
 * menu is open, so a key reaching the document's keyboard bindings would act on the columns
 * behind it: Enter would edit the selected item instead of choosing the entry, Delete would
 * delete it. The menu's own handlers (Escape included) sit on the popup and still see the key.
 */
function keepKeysInMenu(event: KeyboardEvent): void {
  event.stopPropagation();
}

export interface MainMenuItemProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "onClick"> {
  text: string;
  iconName?: IconName;
  onClick?: () => void;
  className?: string;
  ref?: Ref<HTMLButtonElement>;
}

/** One entry of the main menu. */
export function MainMenuItem({ text, iconName, onClick, className = "", ...rest }: MainMenuItemProps) {
  return (
    <button
      type="button"
      role="menuitem"
      className={("main-menu-item " + className).trim()}
      onClick={onClick}
      {...rest}
    >
      {iconName && <Icon name={iconName} fixedWidth className="main-menu-item-icon" />}
      {text}
    </button>
  );
}

/** The popup's arrow: a peak with rounded shoulders that continues the popup's border. */
function MenuArrow({
  placement,
  x,
  y,
  ref,
}: {
  placement: Placement;
  x?: number;
  y?: number;
  ref: Ref<SVGSVGElement>;
}) {
  const side = placement.split("-")[0] as keyof typeof facingEdge;
  const style: CSSProperties = {
    position: "absolute",
    left: x,
    top: y,
    [facingEdge[side]]: -arrowBeyondEdge[side],
    transform: `rotate(${arrowTurn[side]}deg)`,
  };
  return (
    <svg
      ref={ref}
      className="main-menu-arrow"
      width={20}
      height={10}
      viewBox="0 0 20 10"
      style={style}
      aria-hidden
    >
      <path d="M0 10C3.5 10 5 8.6 7 6.2L8.8 3.4Q10 1.8 11.2 3.4L13 6.2C15 8.6 16.5 10 20 10Z" />
      <path
        className="main-menu-arrow-outline"
        d="M0 10C3.5 10 5 8.6 7 6.2L8.8 3.4Q10 1.8 11.2 3.4L13 6.2C15 8.6 16.5 10 20 10"
      />
    </svg>
  );
}

/**
 * The entry that takes the keyboard as the menu opens: none for a press of the pointer, the first
 * for a key press on the button (a click with no pointer, ArrowDown), the last for ArrowUp.
 */
type OpeningFocus = number | null;

const openingKeys: ReadonlyMap<string, OpeningFocus> = new Map([
  ["ArrowDown", 0],
  ["ArrowUp", entries.length - 1],
]);

function MainMenuButton({
  open,
  ...rest
}: ButtonHTMLAttributes<HTMLButtonElement> & { open: boolean; ref?: Ref<HTMLButtonElement> }) {
  return (
    <button
      type="button"
      className={"main-menu-button" + (open ? " main-menu-button-open" : "")}
      aria-label="Main menu"
      {...rest}
    >
      <Icon name="bars" fixedWidth className="main-menu-button-icon" />
    </button>
  );
}

/**
 * The "bars" button of the root column's header and its menu of file commands. Until the menu is
 * first opened the button is a plain one: the floating machinery's hooks cost the page's start
 * some 10 ms while nobody has asked for the menu. The first opening mounts the machinery, open,
 * with the entry the opening key gives, as the machinery itself would have opened it.
 */
export function MainMenu() {
  const [firstOpening, setFirstOpening] = useState<{ focus: OpeningFocus } | null>(null);
  if (firstOpening) return <FloatingMainMenu openingFocus={firstOpening.focus} />;
  const openOnArrowKey = (event: KeyboardEvent) => {
    const focus = openingKeys.get(event.key);
    if (focus === undefined) return;
    event.preventDefault();
    event.stopPropagation();
    setFirstOpening({ focus });
  };
  return (
    <MainMenuButton
      open={false}
      aria-haspopup="menu"
      aria-expanded={false}
      onClick={(event: MouseEvent) =>
        setFirstOpening({ focus: isVirtualClick(event.nativeEvent) ? 0 : null })
      }
      onKeyDown={openOnArrowKey}
    />
  );
}

/** The menu from its first opening on: the button with the floating popup it opens and closes. */
function FloatingMainMenu({ openingFocus }: { openingFocus: OpeningFocus }) {
  const store = useRootStore();
  const [open, setOpen] = useState(true);
  const [activeIndex, setActiveIndex] = useState<number | null>(openingFocus);
  const arrowRef = useRef<SVGSVGElement>(null);
  const itemRefs = useRef<(HTMLElement | null)[]>([]);
  const { refs, floatingStyles, context, middlewareData, placement } = useFloating({
    open,
    onOpenChange: setOpen,
    placement: "bottom",
    whileElementsMounted: autoUpdate,
    middleware: [
      offset(popupGap),
      flip({ padding: edgeMargin }),
      shift({ padding: edgeMargin }),
      arrow({ element: arrowRef }),
    ],
  });
  const { getReferenceProps, getFloatingProps, getItemProps } = useInteractions([
    useClick(context),
    useDismiss(context),
    useRole(context, { role: "menu" }),
    useListNavigation(context, { listRef: itemRefs, activeIndex, onNavigate: setActiveIndex, loop: true }),
  ]);

  const choose = (entry: MenuEntry) => {
    setOpen(false);
    entry.run(store);
  };

  return (
    <>
      <MainMenuButton open={open} ref={refs.setReference} {...getReferenceProps()} />
      {open && (
        <FloatingPortal>
          {/* Focus handed back to the button would keep the arrow keys there, which reopen the
              menu; left on the page, they reach the rows again. */}
          <FloatingFocusManager context={context} modal={false} returnFocus={false}>
            <div
              ref={refs.setFloating}
              className="main-menu"
              style={floatingStyles}
              {...getFloatingProps({ onKeyDown: keepKeysInMenu })}
            >
              <MenuArrow
                ref={arrowRef}
                placement={placement}
                x={middlewareData.arrow?.x}
                y={middlewareData.arrow?.y}
              />
              {entries.map((entry, index) => (
                <Fragment key={entry.text}>
                  {entry.separated && <div className="main-menu-separator" role="separator" />}
                  <MainMenuItem
                    text={entry.text}
                    iconName={entry.iconName}
                    tabIndex={activeIndex === index ? 0 : -1}
                    {...getItemProps({
                      ref: (node: HTMLButtonElement | null) => {
                        itemRefs.current[index] = node;
                      },
                      onClick: () => choose(entry),
                    })}
                  />
                </Fragment>
              ))}
            </div>
          </FloatingFocusManager>
        </FloatingPortal>
      )}
    </>
  );
}
