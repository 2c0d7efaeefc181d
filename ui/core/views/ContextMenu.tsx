import { reaction, runInAction } from "mobx";
import { observer } from "mobx-react-lite";
import { useEffect } from "react";
import type { CoreStore } from "../commands/core-store";
import { useStore } from "../commands/store-context";
import { uiEvents } from "../commands/ui-events";
import {
  ContextMenuEntry,
  ContextMenuPopup,
  ContextMenuSeparator,
  ContextSubmenu,
} from "./context-menu-frame";
import { columnMenuRows, itemMenuRows, type EntryRow, type Mark, type MenuRow } from "./context-menu-rows";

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
