import { createContext, useContext, type ReactNode } from "react";
import { rootStore, type RootStore } from "../commands/root-store";

const StoreContext = createContext<RootStore | null>(null);

/** Gives the single `RootStore` to every view below it. */
export function StoreProvider({ children }: { children?: ReactNode }) {
  return <StoreContext.Provider value={rootStore()}>{children}</StoreContext.Provider>;
}

/** The single `RootStore`, also for a view outside `StoreProvider`. */
export function useStore(): RootStore {
  return useContext(StoreContext) ?? rootStore();
}
