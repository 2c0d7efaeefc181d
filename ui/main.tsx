import { configure } from "mobx";
import { createRoot } from "react-dom/client";
import { rootStore } from "./core/commands/root-store";
import { hotkeysTracker } from "./core/input/hotkeysTracker";
import { HotkeysProvider } from "./core/input/HotkeysProvider";
import { registerFormats } from "./core/model/schemas";
import { StoreProvider } from "./core/views/store-context";
import { App } from "./shell/App";
import "./core/views/theme.css";

registerFormats();
configure({ enforceActions: "always" });
// Held keys are followed from the start, before the store or any view exists.
hotkeysTracker.listen(window);
rootStore();

createRoot(document.getElementById("root")!).render(
  <StoreProvider>
    <HotkeysProvider>
      <App />
    </HotkeysProvider>
  </StoreProvider>,
);
