import { commandMap } from "../commands/trigger-table";
import type { createStore } from "./store";

type Store = ReturnType<typeof createStore>;

/** A fixed instant of 1 March 2025, `ms` milliseconds past 09:05:07 UTC. */
export const stamp = (ms: number) => new Date(Date.UTC(2025, 2, 1, 9, 5, 7, ms));

/** A stored record of every field, at the root, `fields` over the defaults. */
export function fullRecord(id: string, fields: Record<string, unknown> = {}) {
  return {
    id,
    parent_id: "root",
    position: "a0",
    text: "",
    finished: false,
    finishedAt: null,
    trashed: false,
    trashedAt: null,
    createdAt: stamp(1).toISOString(),
    updatedAt: stamp(2).toISOString(),
    ...fields,
  };
}

/** Runs `body` in one transaction of a text change. */
export function inTransaction(store: Store, body: () => void) {
  return store.transactions.transaction(body, commandMap.ChangeTextWithKeyboard);
}
