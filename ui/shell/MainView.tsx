import { observer } from "mobx-react-lite";
import { useEffect, useRef } from "react";
import { useKeyboardBindings } from "../core/input/keyboard-bindings";
import { useContextMenuOpener } from "../core/input/useContextMenuOpener";
import { useDuplicateModifierPoll } from "../core/input/useDuplicateModifierPoll";
import { useMouseDownHandler } from "../core/input/useMouseDownHandler";
import { useMouseMoveHandler } from "../core/input/useMouseMoveHandler";
import { useMouseUpHandler } from "../core/input/useMouseUpHandler";
import { ColumnsContainer } from "../core/views/ColumnsContainer";
import { ContextMenu } from "../core/views/ContextMenu";
import { useStore } from "../core/commands/store-context";
import { useContainerSize } from "../core/views/useContainerSize";
import { FilesDialog } from "../documents/FilesDialog";
import { PrintDialog } from "../printing/PrintDialog";
import { useCloseWhenSaved } from "../documents/close-window";
import { useStartupFile } from "../documents/use-startup-file";
import { runsInHost } from "../host/bridge";
import { showWindow } from "../host/window";
import { Updater } from "../updates/Updater";
import { MainMenu } from "./MainMenu";
import { ShortcutsOverlay } from "./ShortcutsOverlay";
import { StartScreen } from "./StartScreen";

/** Fills the window: the open document's columns, or the start screen while there is none. */
export const MainView = observer(function MainView() {
  const store = useStore();
  const outermost = useRef<HTMLElement>(null);
  // First of this view's effects: the window appears once the first render has taken effect,
  // before the window-level handlers are installed.
  useEffect(() => {
    if (runsInHost()) void showWindow();
  }, []);
  // The window's "mousedown" listeners run in this order: the mouse-down handler must come before
  // the context-menu opener, which cancels the default action of every press.
  useMouseMoveHandler();
  useMouseDownHandler();
  useMouseUpHandler();
  useKeyboardBindings();
  useDuplicateModifierPoll();
  useContextMenuOpener();
  useContainerSize(outermost);
  // The start-up document opens once the handlers above are in place.
  useStartupFile();
  useCloseWhenSaved();

  const dragging = store.ui.dragging?.status === "drag";
  return (
    <main ref={outermost} className={dragging ? "main-view cursor-grabbing" : "main-view"}>
      {store.file.currentFile !== null ? <ColumnsContainer mainMenu={<MainMenu />} /> : <StartScreen />}
      <ContextMenu />
      <FilesDialog />
      <PrintDialog />
      <Updater />
      <ShortcutsOverlay />
    </main>
  );
});
