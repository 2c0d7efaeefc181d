import { configure } from "mobx";
import { createRoot } from "react-dom/client";
import { rootStore } from "./core/commands/root-store";
import { registerFormats } from "./core/model/schemas";
import { StoreProvider } from "./core/views/store-context";
import { App } from "./shell/App";

registerFormats();
configure({ enforceActions: "always" });
rootStore();

createRoot(document.getElementById("root")!).render(
  <StoreProvider>
    <App />
  </StoreProvider>,
);
