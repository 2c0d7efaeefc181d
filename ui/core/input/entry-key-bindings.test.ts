// @vitest-environment jsdom
import { runInAction } from "mobx";
import { createStore } from "../testing/store";
import { buildTree, enterContext, selectionAndPath, situations, type Situation } from "../testing/tree";
import { entryKeyBindings } from "./entry-key-bindings";
import { HotkeyRegistry } from "./hotkey-registry";
import { keyboardBindings } from "./keyboard-bindings";

type Store = ReturnType<typeof createStore>;

/** The core's bindings and the entry keys, registered as the main view does, on the real executor. */
function registryOf(store: Store) {
  const registry = new HotkeyRegistry();
  const bindings = [
    ...keyboardBindings(store.commands, "linux"),
    ...entryKeyBindings(store.commands, "linux"),
  ];
  for (const { keys, callback, options } of bindings) registry.register(keys, callback, options);
  return registry;
}

function press(store: Store, registry: HotkeyRegistry, key: string): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { key, code: key, cancelable: true });
  Object.defineProperty(event, "target", { value: document.body });
  registry.dispatch(event, store.ui.context);
  return event;
}

const editedRoot = (store: Store) =>
  store.pool.getItemsByParentId("root").map((item) => [item.text, item.id === store.ui.editingItemId]);

beforeEach(() => {
  vi.spyOn(console, "debug").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("the keys into a document with nothing selected", () => {
  it.each([
    ["ArrowDown", "A"],
    ["Home", "A"],
    ["ArrowUp", "C"],
    ["End", "C"],
  ])("%s selects and opens the root column's row %s, and cancels its default", (key, row) => {
    const store = createStore();
    buildTree(store, { A: { A1: {} }, B: {}, C: {} });
    const event = press(store, registryOf(store), key);
    expect(selectionAndPath(store)).toEqual({ selection: [row], path: [row] });
    expect(event.defaultPrevented).toBe(true);
  });

  it.each(["Insert", "Enter"])("%s creates the first item of an empty document and edits it", async (key) => {
    const store = createStore();
    const registry = registryOf(store);
    press(store, registry, key);
    expect(store.pool.items).toHaveLength(1);
    await vi.waitFor(() => expect(editedRoot(store)).toEqual([["", true]]), { timeout: 2000, interval: 1 });
    expect(store.transactions.undoStack).toHaveLength(1);
    // Editing now: the key creates nothing more.
    press(store, registry, key === "Insert" ? "Home" : "End");
    expect(store.pool.items).toHaveLength(1);
  });

  it("leaves every other situation, and Insert and Enter with rows shown, as the core's keys alone do", () => {
    const keys = ["ArrowDown", "Home", "ArrowUp", "End", "Insert", "Enter"];
    const cases = situations.flatMap((situation) =>
      keys
        .filter((key) => situation !== "none" || key === "Insert" || key === "Enter")
        .map((key) => [situation, key] as const),
    );
    const outcome = (situation: Situation, key: string, withEntryKeys: boolean) => {
      const store = createStore();
      buildTree(store, { A: { A1: {} }, B: {}, C: {} });
      enterContext(store, situation, "B");
      const registry = new HotkeyRegistry();
      const bindings = [
        ...keyboardBindings(store.commands, "linux"),
        ...(withEntryKeys ? entryKeyBindings(store.commands, "linux") : []),
      ];
      for (const { keys, callback, options } of bindings) registry.register(keys, callback, options);
      const event = press(store, registry, key);
      return [situation, key, selectionAndPath(store), store.pool.items.length, event.defaultPrevented];
    };
    expect(cases.map(([situation, key]) => outcome(situation, key, true))).toEqual(
      cases.map(([situation, key]) => outcome(situation, key, false)),
    );
  });

  it("selects while the document's first rows are read", () => {
    const store = createStore({ open: false });
    buildTree(store, { A: {}, B: {} });
    runInAction(() => (store.file.loadingFile = "/home/me/lists/home.tvl"));
    press(store, registryOf(store), "End");
    expect(selectionAndPath(store).selection).toEqual(["B"]);
  });
});
