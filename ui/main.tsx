import { createRoot } from "react-dom/client";
import { hotkeysTracker } from "./core/input/hotkeysTracker";
import { HotkeysProvider } from "./core/input/HotkeysProvider";
import { App } from "./shell/App";

// Held keys are followed from the start, before any state or view exists.
hotkeysTracker.listen(window);

createRoot(document.getElementById("root")!).render(
  <HotkeysProvider>
    <App />
  </HotkeysProvider>,
);
