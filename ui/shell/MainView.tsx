import { observer } from "mobx-react-lite";
import { useEffect, useRef } from "react";
import { useKeyboardBindings } from "../core/input/keyboard-bindings";
import { useContextMenuOpener } from "../core/input/use-context-menu-opener";
import { useDuplicateModifierPoll } from "../core/input/use-duplicate-modifier-poll";
import { useMouseDownHandler } from "../core/input/use-mouse-down-handler";
import { useMouseMoveHandler } from "../core/input/use-mouse-move-handler";
import { useMouseUpHandler } from "../core/input/use-mouse-up-handler";
import { ColumnsContainer } from "../core/views/ColumnsContainer";
import { ContextMenu } from "../core/views/ContextMenu";
import { useRootStore } from "./root-store";
import { useContainerSize } from "../core/views/use-container-size";
import { useDocumentKeyBindings } from "../documents/document-key-bindings";
import { useEntryKeyBindings } from "../core/input/entry-key-bindings";
import { FilesDialog } from "../documents/FilesDialog";
import { ChangedElsewhereNotice } from "../documents/ChangedElsewhereNotice";
import { PrintDialog } from "../printing/PrintDialog";
import { useCloseWhenSaved } from "../documents/close-window";
import { useInputHeldWhileLoading } from "../documents/use-input-while-loading";
import { useStartupFile } from "../documents/use-startup-file";
import { runsInHost } from "../host/bridge";
import { showWindow } from "../host/window";
import { Updater } from "../updates/Updater";
import { closeDocument } from "./close-document";
import { useFileProblemToasts } from "./file-problem-toasts";
import { MainMenu } from "./MainMenu";
import { SettingsDialog } from "./SettingsDialog";
import { ShortcutsOverlay } from "./ShortcutsOverlay";
import { StartScreen } from "./StartScreen";
import { ToastViewport, useToaster } from "./toasts";
import { ToastList } from "./ToastList";
import { ViewErrorBoundary } from "./ViewErrorBoundary";

/** Fills the window: the open document's columns, or the start screen while there is none. */
export const MainView = observer(function MainView() {
  const store = useRootStore();
  const toaster = useToaster();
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
  useEntryKeyBindings();
  useDocumentKeyBindings();
  useDuplicateModifierPoll();
  useContextMenuOpener();
  useContainerSize(outermost);
  useInputHeldWhileLoading();
  // The start-up document opens once the handlers above are in place.
  useStartupFile();
  useCloseWhenSaved();
  useFileProblemToasts();

  const dragging = store.ui.dragging?.status === "drag";
  // A document read into the empty view shows its rows as they come.
  const shownFile = store.file.currentFile ?? store.file.loadingFile;
  return (
    <main ref={outermost} className={dragging ? "main-view cursor-grabbing" : "main-view"}>
      {shownFile !== null ? (
        // A new document starts with views drawn afresh.
        <ViewErrorBoundary key={shownFile} onReset={() => closeDocument(store)}>
          <ColumnsContainer mainMenu={<MainMenu />} />
        </ViewErrorBoundary>
      ) : (
        <StartScreen />
      )}
      <ContextMenu />
      <FilesDialog />
      <ChangedElsewhereNotice />
      <PrintDialog />
      <SettingsDialog />
      <ToastViewport>
        <Updater toasts={toaster} />
      </ToastViewport>
      <ToastList />
      <ShortcutsOverlay />
    </main>
  );
});
