import { useEffect } from "react";
import { runsInHost } from "../host/bridge";
import { showWindow } from "../host/window";
import { useRootStore } from "./root-store";
import { closeDocument } from "./close-document";
import { MainView } from "./MainView";
import { ViewErrorBoundary } from "./ViewErrorBoundary";
import { ToastProvider } from "./toasts";

/** The root view: the toast provider around the main view, which a failing view cannot take down. */
export function App() {
  const store = useRootStore();
  // After every child's mount actions; a failure is left to the error reporter.
  useEffect(() => {
    if (runsInHost()) void showWindow();
  }, []);
  return (
    <ToastProvider duration={5000} visibleToasts={3}>
      <ViewErrorBoundary onReset={() => closeDocument(store)}>
        <MainView />
      </ViewErrorBoundary>
    </ToastProvider>
  );
}
