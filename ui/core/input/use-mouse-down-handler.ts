import { runInAction } from "mobx";
import { ChangeEditCaretCommand, ExitEditCommand } from "../commands/editing";
import type { CoreStore } from "../commands/core-store";
import { AddToSelectionCommand, ExtendSelectionCommand, SelectCommand } from "../commands/selection";
import { commandMap } from "../commands/trigger-table";
import type { DragState } from "../state/interaction-state";
import { useStore } from "../commands/store-context";
import { markedElement, marks } from "./element-marks";
import { isHotkeyPressed } from "./hotkeys-tracker";
import { platformModifier } from "./platform-keys";
import { useEventListener } from "./use-event-listener";

/**
 * Presses of the primary button anywhere in the window: closes the context menu when the press
 * is outside it, selects, extends or adds to the selection, records a press from which a drag
 * may start, and moves or ends the editing.
 */
export function useMouseDownHandler(): void {
  const store = useStore();
  useEventListener("mousedown", (event) => handlePress(store, event));
}

function handlePress(store: CoreStore, event: MouseEvent): void {
  if (event.button !== 0) return;
  const { ui, commands } = store;
  const { target } = event;
  runInAction(() => {
    if (ui.contextMenu.isOpen && markedElement(target, marks.contextMenu) === null) ui.closeContextMenu();
  });
  // The check box handles its own click.
  if (markedElement(target, marks.itemCheckbox) !== null) return;
  const row = markedElement(target, marks.item);
  if (row === null) {
    commands.executeCommand(new ExitEditCommand(commandMap.ExitEditWithMouse));
    return;
  }
  const itemId = row.getAttribute("data-id");
  if (!itemId || ui.context === "dialog") return;
  runInAction(() => {
    // A press in editing places the caret; it never starts a drag, nor does one on the rows of
    // a document still being read.
    if (ui.context !== "edition" && store.file.loadingFile === null)
      ui.setDragging(pressRecord(event, row, itemId, ui.selection));
  });
  const params = { itemId };
  if (isHotkeyPressed(platformModifier(commandMap.ExtendSelectionWithMouse, store.host.platform))) {
    commands.executeCommand(new ExtendSelectionCommand(commandMap.ExtendSelectionWithMouse, params));
  } else if (isHotkeyPressed(platformModifier(commandMap.AddToSelectionWithMouse, store.host.platform))) {
    commands.executeCommand(new AddToSelectionCommand(commandMap.AddToSelectionWithMouse, params));
  } else {
    runInAction(() => {
      if (ui.context !== "edition") {
        commands.executeCommand(new SelectCommand(commandMap.SelectWithLeftClick, params));
        return;
      }
      if (markedElement(target, marks.editor) === null) return;
      // Later window listeners cancel the press's default action, which places the caret.
      event.stopImmediatePropagation();
      if (itemId !== ui.editingItemId) {
        const point = { x: event.clientX, y: event.clientY };
        commands.executeCommand(
          new ChangeEditCaretCommand(commandMap.ChangeEditCaretWithMouse, { ...params, point }),
        );
      }
    });
  }
}

function pressRecord(
  event: MouseEvent,
  row: HTMLElement,
  itemId: string,
  selection: readonly string[],
): DragState {
  const box = row.getBoundingClientRect();
  return {
    status: "start",
    isCopy: false,
    itemId,
    mouseDownX: event.clientX,
    mouseDownY: event.clientY,
    cloneOffsetX: event.clientX - box.left,
    cloneOffsetY: event.clientY - box.top,
    cloneWidth: box.width,
    cloneHeight: box.height,
    selection: selection.slice(),
  };
}
