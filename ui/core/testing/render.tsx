import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import type { RootStore } from "../../shell/root-store";
import { StoreProvider } from "../commands/store-context";

/** Renders views with `store` as the store they reach. */
export function renderWithStore(store: RootStore, node: ReactNode) {
  return render(<StoreProvider store={store}>{node}</StoreProvider>);
}
