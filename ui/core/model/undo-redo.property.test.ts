import fc from "fast-check";
import { runInAction } from "mobx";
import { PasteCommand } from "../commands/clipboard";
import { commandMap } from "../commands/trigger-table";
import { setHostTransport } from "../../host/bridge";
import { BodyCommand, createStore, settle, testId } from "../testing/store";
import { generateKeysAfter } from "./position-keys";

type Store = ReturnType<typeof createStore>;

// One step of a random session: `pick` chooses an item among the live ones.
type Step =
  | { kind: "create"; under: number }
  | { kind: "rename"; pick: number }
  | { kind: "toggle"; pick: number }
  | { kind: "trash"; pick: number }
  | { kind: "cut"; pick: number }
  | { kind: "move"; pick: number; under: number }
  | { kind: "select"; pick: number };

const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({ kind: fc.constant("create" as const), under: fc.nat() }),
  fc.record({ kind: fc.constant("rename" as const), pick: fc.nat() }),
  fc.record({ kind: fc.constant("toggle" as const), pick: fc.nat() }),
  fc.record({ kind: fc.constant("trash" as const), pick: fc.nat() }),
  fc.record({ kind: fc.constant("cut" as const), pick: fc.nat() }),
  fc.record({ kind: fc.constant("move" as const), pick: fc.nat(), under: fc.nat() }),
  fc.record({ kind: fc.constant("select" as const), pick: fc.nat() }),
);

/** The document as undo must give it back: records by id, without the stamps of re-adding. */
function snapshot(store: Store) {
  const records = store.pool.items.map((item) => {
    const { createdAt: _created, updatedAt: _updated, ...rest } = item.toPlain();
    return { ...rest };
  });
  return {
    records: records.sort((x, y) => (x.id < y.id ? -1 : 1)),
    selection: store.ui.selection.slice(),
    path: store.ui.path.slice(),
  };
}

function live(store: Store) {
  return store.pool.items.filter((item) => item.parent_id !== "trash");
}

let counter = 0;

function run(store: Store, s: Step): boolean {
  const items = live(store);
  const chosen = items.length > 0 && "pick" in s ? items[s.pick % items.length] : undefined;
  if (s.kind === "select") {
    runInAction(() => {
      store.ui.selection.replace(chosen ? [chosen.id] : []);
      store.ui.path.replace(chosen ? [chosen.id] : []);
    });
    return false;
  }
  const body = (): void => {
    if (s.kind === "create" || chosen === undefined) {
      const parent = s.kind === "create" && items.length > 0 ? items[s.under % items.length].id : "root";
      const last = store.pool.getItemsByParentId(parent).at(-1);
      const [position] = last ? generateKeysAfter(last.position, 1) : ["a0"];
      store.pool.addItem({ id: testId("n", ++counter), parent_id: parent, position, text: "new" });
    } else if (s.kind === "rename") chosen.updateText(chosen.text + "!");
    else if (s.kind === "toggle") chosen.updateFinished(!chosen.finished);
    else if (s.kind === "trash") store.pool.trashItemByItem(chosen);
    else if (s.kind === "cut") store.pool.removeItemByItem(chosen);
    else {
      // Moves to the top level or under an item outside the chosen one's subtree.
      const targets = items.filter((item) => !isWithin(store, item.id, chosen.id));
      const target = targets.length > 0 ? targets[s.under % targets.length].id : "root";
      chosen.updateParentId(target === chosen.parent_id ? "root" : target);
      chosen.updatePosition(chosen.position + "V");
    }
  };
  store.commands.executeCommand(new BodyCommand(commandMap.CreateItemWithKeyboard, body));
  return true;
}

function isWithin(store: Store, id: string, ancestor: string): boolean {
  for (let at = store.pool.getItemById(id); at; at = store.pool.getItemById(at.parent_id)) {
    if (at.id === ancestor) return true;
  }
  return false;
}

describe("undo and redo over random sessions", () => {
  it("undo all gives the start, redo all gives the end, selection and path included", () => {
    fc.assert(
      fc.property(fc.array(step, { minLength: 1, maxLength: 30 }), (steps) => {
        const store = createStore();
        let start: ReturnType<typeof snapshot> | undefined;
        let committed = 0;
        for (const s of steps) {
          const before = snapshot(store);
          if (run(store, s)) {
            start ??= before;
            committed++;
          }
        }
        if (start === undefined) return;
        const end = snapshot(store);
        expect(store.transactions.undoStack).toHaveLength(committed);
        for (let i = 0; i < committed; i++) store.transactions.undo();
        expect(snapshot(store)).toEqual(start);
        expect(store.transactions.redoStack).toHaveLength(committed);
        for (let i = 0; i < committed; i++) store.transactions.redo();
        expect(snapshot(store)).toEqual(end);
        expect([store.transactions.canUndo, store.transactions.canRedo]).toEqual([true, false]);
      }),
      { numRuns: 200 },
    );
  });

  // A paste of 550 lines adds its items a slice a task, and its undo and redo take it back and
  // bring it again the same way: each still one step among the others.
  it("undo all and redo all give the start and the end back with long pastes among the steps", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "info").mockImplementation(() => {});
    // A paste into a column not shown commits nothing: refused, never a fault here.
    vi.spyOn(console, "error").mockImplementation(() => {});
    const longCheckList = Array.from({ length: 500 }, (_, at) =>
      at % 10 === 0 ? `- [ ] line ${at}\n  - [x] under ${at}` : `- [ ] line ${at}`,
    ).join("\n");
    setHostTransport({
      platform: "linux",
      invoke: async (name) => (name === "plugin:clipboard-manager|read_text" ? longCheckList : null),
      listen: async () => () => {},
    });
    const done = async (store: Store) => {
      for (let turn = 0; turn < 10 || store.transactions.transactionType !== "none"; turn++) await settle();
    };
    const withPaste = fc.oneof(step, fc.record({ kind: fc.constant("paste" as const), pick: fc.nat() }));
    try {
      await fc.assert(
        fc.asyncProperty(fc.array(withPaste, { minLength: 1, maxLength: 10 }), async (steps) => {
          const store = createStore();
          let start: ReturnType<typeof snapshot> | undefined;
          let committed = 0;
          for (const s of steps) {
            const before = snapshot(store);
            if (s.kind === "paste") {
              const items = live(store);
              const chosen = items.length > 0 ? items[s.pick % items.length] : undefined;
              if (chosen === undefined) continue;
              runInAction(() => {
                store.ui.selection.replace([chosen.id]);
                store.ui.path.replace([chosen.id]);
              });
              const steps = store.transactions.undoStack.length;
              store.commands.executeCommand(new PasteCommand(commandMap.PasteWithKeyboard, {}));
              await done(store);
              if (store.transactions.undoStack.length === steps) continue;
            } else if (!run(store, s)) continue;
            start ??= before;
            committed++;
          }
          if (start === undefined) return;
          const end = snapshot(store);
          expect(store.transactions.undoStack).toHaveLength(committed);
          for (let i = 0; i < committed; i++) {
            store.transactions.undo();
            await done(store);
          }
          expect(snapshot(store)).toEqual(start);
          for (let i = 0; i < committed; i++) {
            store.transactions.redo();
            await done(store);
          }
          expect(snapshot(store)).toEqual(end);
        }),
        { numRuns: 30 },
      );
    } finally {
      setHostTransport(undefined);
      vi.restoreAllMocks();
    }
  }, 120000);
});
