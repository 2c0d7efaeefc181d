import { observer } from "mobx-react-lite";
import { useEffect } from "react";
import { useKeyboardBindings } from "../core/input/keyboard-bindings";
import { useStore } from "../core/views/store-context";
import { FilesDialog } from "../documents/FilesDialog";
import { useStartupFile } from "../documents/use-startup-file";
import { runsInHost } from "../host/bridge";
import { showWindow } from "../host/window";
import { Updater } from "../updates/Updater";
import { DocumentPlaceholder } from "./DocumentPlaceholder";
import { ShortcutsOverlay } from "./ShortcutsOverlay";
import { StartScreen } from "./StartScreen";

/** Fills the window: the open document's columns, or the start screen while there is none. */
export const MainView = observer(function MainView() {
  const store = useStore();
  // First of this view's effects: the window appears once the first render has taken effect,
  // before the window-level handlers are installed.
  useEffect(() => {
    if (runsInHost()) void showWindow();
  }, []);
  useKeyboardBindings();
  // Last: the start-up document opens once the handlers above are in place.
  useStartupFile();

  const dragging = store.ui.dragging?.status === "drag";
  return (
    <main className="main-view" style={dragging ? { cursor: "grabbing" } : undefined}>
      {store.file.currentFile !== null ? <DocumentPlaceholder /> : <StartScreen />}
      <FilesDialog />
      <Updater />
      <ShortcutsOverlay />
    </main>
  );
});
