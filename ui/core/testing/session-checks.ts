import { autorun } from "mobx";
import { HostRecords } from "../../documents/testing/fake-host";
import { setHostTransport } from "../../host/bridge";
import type { RootStore } from "../../shell/root-store";
import { keysAreInOrder } from "../model/position-keys";
import { liesUnderRoot } from "../state/ancestors";
import { settle } from "./store";

// What a random session of the whole store is checked against after each step: a host keeping
// the saved records, the document as undo must give it back, the drawn rows against a fresh read
// of the pool, and the tree's invariants.

/** A host that keeps the saved records, as the real one does, and answers the clipboard. */
export function recordingHost(pastedText: string) {
  const records = new HostRecords();
  const saves: string[] = [];
  setHostTransport({
    platform: "linux",
    invoke: async (name, args) => {
      if (name === "plugin:clipboard-manager|read_text") return pastedText;
      if (name === "save_document_changes") {
        const text = records.apply(args!);
        if (text !== null) saves.push(text);
        return;
      }
      throw new Error("unexpected host command " + name);
    },
    listen: async () => () => {},
  });
  return saves;
}

/** The document as undo must give it back: records by id, without the stamps of re-adding. */
export function documentOf(store: RootStore) {
  return store.pool.items
    .map((item) => {
      const { createdAt: _created, updatedAt: _updated, finishedAt: _finished, ...rest } = item.toPlain();
      return rest;
    })
    .sort((x, y) => (x.id < y.id ? -1 : 1));
}

/** The children of a parent read afresh from the pool's list: by key, equal keys in pool order. */
export function freshChildren(store: RootStore, parentId: string): string[] {
  return store.pool.items
    .filter((item) => item.parent_id === parentId)
    .map((item, at) => ({ item, at }))
    .sort((x, y) =>
      x.item.position < y.item.position ? -1 : x.item.position > y.item.position ? 1 : x.at - y.at,
    )
    .map(({ item }) => item.id);
}

export const idle = (store: RootStore) => store.transactions.transactionType === "none";

export async function drain(store: RootStore): Promise<void> {
  // The save after a commit waits a few tasks; a paste or a sliced undo one per slice.
  for (let turn = 0; turn < 12 || !idle(store); turn++) await settle();
}

/** The rows the columns draw, as a view observing them would last have seen them. */
export function drawnRows(store: RootStore) {
  let drawn = new Map<string, string[]>();
  const stop = autorun(() => {
    drawn = new Map(
      store.columns.displayedColumns.map((column) => [
        column.columnId,
        column.columnItems.map((row) => row.item.id),
      ]),
    );
  });
  return { read: () => drawn, stop };
}

export function checkInvariants(store: RootStore, drawn: Map<string, string[]>): void {
  const ids = new Set(store.pool.items.map((item) => item.id));
  for (const item of store.pool.items)
    expect(ids.has(item.parent_id) || item.parent_id === "root" || item.parent_id === "trash").toBe(true);
  for (const parentId of new Set(store.pool.items.map((item) => item.parent_id)))
    expect(keysAreInOrder(store.pool.getItemsByParentId(parentId))).toBe(true);
  for (const [columnId, rows] of drawn) expect(rows).toEqual(freshChildren(store, columnId));
  const editing = store.ui.editingItemId;
  if (editing !== null && store.ui.context === "edition")
    expect(liesUnderRoot(store.pool, editing)).toBe(true);
}
