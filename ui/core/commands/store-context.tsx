import { createContext, useContext, type ReactNode } from "react";
import type { CoreStore } from "./core-store";

const StoreContext = createContext<CoreStore | null>(null);

// The program's one store, put together by the shell when it starts the interface.
let programStore: CoreStore | undefined;

/** Makes `store` the one views reach outside `StoreProvider`; the shell's start-up calls it once. */
export function setProgramStore(store: CoreStore): void {
  programStore = store;
}

function theProgramStore(): CoreStore {
  if (programStore === undefined) throw new Error("The program's store is not built yet.");
  return programStore;
}

/** Gives the program's store to every view below it; tests hand in a store of their own. */
export function StoreProvider({ children, store }: { children?: ReactNode; store?: CoreStore }) {
  return <StoreContext.Provider value={store ?? theProgramStore()}>{children}</StoreContext.Provider>;
}

/** The store of the nearest `StoreProvider`, else the program's store. */
export function useStore(): CoreStore {
  return useContext(StoreContext) ?? theProgramStore();
}
