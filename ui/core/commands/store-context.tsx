import { createContext, useContext, type ReactNode } from "react";
import { rootStore, type RootStore } from "./root-store";

const StoreContext = createContext<RootStore | null>(null);

/** Gives the single `RootStore` to every view below it; tests hand in a store of their own. */
export function StoreProvider({ children, store }: { children?: ReactNode; store?: RootStore }) {
  return <StoreContext.Provider value={store ?? rootStore()}>{children}</StoreContext.Provider>;
}

/** The single `RootStore`, also for a view outside `StoreProvider`. */
export function useStore(): RootStore {
  return useContext(StoreContext) ?? rootStore();
}
