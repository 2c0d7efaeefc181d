import { configure, runInAction } from "mobx";
import { createRoot } from "react-dom/client";
import { rootStore } from "./root-store";
import { HotkeysProvider } from "../core/input/HotkeysProvider";
import { hotkeysTracker } from "../core/input/hotkeys-tracker";
import { registerFormats } from "../core/model/schemas";
import { StoreProvider } from "../core/commands/store-context";
import { App } from "./App";
import { startErrorReportingWhenIdle } from "./error-reporting-start";
import { fetchStartupDocumentAhead } from "../host/startup-file";
import { printDialogContent } from "../printing/PrintDialog";
import { settingsDialogContent } from "./SettingsDialog";

/** The dialogs' own chunks, fetched ahead so that an opening seldom waits for its dialog. */
function fetchDialogsAhead(): void {
  void printDialogContent.load();
  void settingsDialogContent.load();
}

/**
 * Sets the interface up, each step once and in this order, and renders it into `rootElement`.
 * No StrictMode: it would run every mount action twice.
 */
export function startInterface(rootElement: HTMLElement): void {
  // First, so that the start-up document's text arrives while the rest is set up.
  fetchStartupDocumentAhead();
  registerFormats();
  configure({
    enforceActions: "always",
    computedRequiresReaction: true,
    observableRequiresReaction: true,
    reactionRequiresObservable: true,
    // An exception in a derived value or a reaction reaches the code that caused the evaluation.
    disableErrorBoundaries: true,
  });
  // The dialogs follow the reporter, which starts in the page's first idle moment: their chunks
  // are compiled in tasks of their own, after it.
  void startErrorReportingWhenIdle().then(fetchDialogsAhead);
  // Held keys are followed from the start, before the store or any view exists.
  hotkeysTracker.listen(window);
  const store = rootStore();
  createRoot(rootElement).render(
    <StoreProvider store={store}>
      <HotkeysProvider context={() => runInAction(() => store.ui.context)}>
        <App />
      </HotkeysProvider>
    </StoreProvider>,
  );
}
