import { useEffect } from "react";
import { runsInHost } from "../host/bridge";
import { showWindow } from "../host/window";
import { MainView } from "./MainView";
import { ToastProvider } from "./toasts";

/** The root view: the toast provider around the main view. */
export function App() {
  // After every child's mount actions; a failure is left to the error reporter.
  useEffect(() => {
    if (runsInHost()) void showWindow();
  }, []);
  return (
    <ToastProvider duration={5000} visibleToasts={3}>
      <MainView />
    </ToastProvider>
  );
}
