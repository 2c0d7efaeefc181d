import { runInAction } from "mobx";
import { selectAndOpen } from "../commands/anchor";
import type { CoreStore } from "../commands/core-store";
import { useStore } from "../commands/store-context";
import { markedId, marks } from "./element-marks";
import { isPressableTarget } from "./hotkey-registry";
import { commitPendingText } from "./pending-text";
import { useEventListener } from "./use-event-listener";

/**
 * Opens the interface's own context menu on a right press in a column's rows area, and keeps
 * the web view's menu from ever appearing. Every press has its default action cancelled, so a
 * press moves no focus and starts no text selection: the mouse-down handler, installed before
 * this one, lets presses into the edited text through.
 */
export function useContextMenuOpener(): void {
  const store = useStore();
  useEventListener("contextmenu", (event) => event.preventDefault());
  useEventListener("mousedown", (event) => handlePress(store, event));
}

function handlePress(store: CoreStore, event: MouseEvent): void {
  event.preventDefault();
  releaseFocusedControl(event.target);
  if (event.button !== 2) return;
  const columnId = markedId(event.target, marks.columnContent);
  if (columnId === null) return;
  const itemId = markedId(event.target, marks.item);
  const { ui } = store;
  // The rows of a document still being read have no menu.
  if (ui.context === "dialog" || store.file.loadingFile !== null) return;
  // The menu takes the focus from the editor; committed then, in the context "contextmenu",
  // the typed text would be refused and lost.
  if (ui.editingItemId) commitPendingText(ui.editingItemId);
  runInAction(() => {
    // As in a file manager, a press outside the selection makes the pressed row the selection, so
    // that every entry of the menu acts on the row pressed. While an item is edited the selection
    // is the edited item, and stays.
    if (itemId !== null && !ui.editingItemId && !ui.selection.includes(itemId)) selectAndOpen(store, itemId);
    ui.updateContextMenu({ isOpen: true, columnId, itemId, x: event.clientX, y: event.clientY });
  });
}

/**
 * With the focus move cancelled, a control focused with Tab would keep Enter and Space after a
 * press on the rows; a press outside it hands the keys back to the document.
 */
function releaseFocusedControl(pressed: EventTarget | null): void {
  const focused = document.activeElement;
  if (!(focused instanceof HTMLElement) || !isPressableTarget(focused)) return;
  if (pressed instanceof Node && focused.contains(pressed)) return;
  focused.blur();
}
