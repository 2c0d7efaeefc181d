import fc from "fast-check";
import { runInAction } from "mobx";
import { CutCommand, PasteCommand } from "../core/commands/clipboard";
import { commandMap } from "../core/commands/trigger-table";
import type { Item, ItemData } from "../core/model/item";
import {
  compareByPosition,
  generateKeys,
  generateKeysAfter,
  generateKeysBefore,
  generateKeysBetween,
} from "../core/model/position-keys";
import { BodyCommand, createStore, documentPath, settle, testId } from "../core/testing/store";
import { buildTree } from "../core/testing/tree";
import { setHostTransport } from "../host/bridge";
import type { RootStore } from "../shell/root-store";
import { documentSaver } from "./document-saver";
import { FakeHost } from "./testing/fake-host";

// Random sessions of commits, each followed by its save: the pool's ranks and indexes, and the
// records the host keeps for the document, must agree with the whole-document writer after each.

// `pick` and `other` choose among the items in the pool (trashed ones included).
type Step =
  | { kind: "insert"; under: number; after: number; count: number }
  | { kind: "remove"; pick: number }
  | { kind: "move"; pick: number; under: number }
  | { kind: "edit"; pick: number }
  | { kind: "trash"; pick: number }
  | { kind: "cut"; pick: number; other: number; both: boolean }
  | { kind: "paste"; pick: number }
  | { kind: "undo" }
  | { kind: "redo" };

const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({
    kind: fc.constant("insert" as const),
    under: fc.nat(),
    after: fc.nat(),
    count: fc.integer({ min: 1, max: 12 }),
  }),
  fc.record({ kind: fc.constant("remove" as const), pick: fc.nat() }),
  fc.record({ kind: fc.constant("move" as const), pick: fc.nat(), under: fc.nat() }),
  fc.record({ kind: fc.constant("edit" as const), pick: fc.nat() }),
  fc.record({ kind: fc.constant("trash" as const), pick: fc.nat() }),
  fc.record({ kind: fc.constant("cut" as const), pick: fc.nat(), other: fc.nat(), both: fc.boolean() }),
  fc.record({ kind: fc.constant("paste" as const), pick: fc.nat() }),
  fc.record({ kind: fc.constant("undo" as const) }),
  fc.record({ kind: fc.constant("redo" as const) }),
);

let counter = 0;

function commit(store: RootStore, body: () => void): void {
  store.commands.executeCommand(new BodyCommand(commandMap.CreateItemWithKeyboard, body));
}

/** Selects the item and opens its column; with `also`, a sibling of it joins the selection. */
function select(store: RootStore, item: Item, also?: Item): void {
  runInAction(() => {
    store.ui.selectedItem(item.id);
    store.ui.openFolder(item.id);
    if (also !== undefined && also !== item && also.parent_id === item.parent_id)
      store.ui.selection.push(also.id);
  });
}

function run(store: RootStore, s: Step): void {
  const items = store.pool.items.slice();
  const at = (n: number) => items[n % items.length] as Item | undefined;
  const chosen = "pick" in s ? at(s.pick) : undefined;
  if (s.kind === "undo") store.transactions.undo();
  else if (s.kind === "redo") store.transactions.redo();
  else if (s.kind === "insert") {
    const parent = at(s.under)?.id ?? "root";
    commit(store, () => {
      // Among the siblings, so that the new ones fall between those sorted already.
      const siblings = store.pool.getItemsByParentId(parent);
      const at = s.after % (siblings.length + 1);
      const [lower, upper] = [siblings[at - 1]?.position, siblings[at]?.position];
      const keys =
        lower === undefined
          ? upper === undefined
            ? generateKeys(s.count)
            : generateKeysBefore(upper, s.count)
          : upper === undefined || upper <= lower
            ? generateKeysAfter(lower, s.count)
            : generateKeysBetween(lower, upper, s.count);
      store.pool.addItems(
        keys.map((position) => ({ id: testId("n", ++counter), parent_id: parent, position })),
      );
    });
  } else if (chosen === undefined) return;
  else if (s.kind === "remove") commit(store, () => store.pool.removeItemByItem(chosen));
  else if (s.kind === "edit") commit(store, () => chosen.updateText(chosen.text + "!"));
  else if (s.kind === "trash") commit(store, () => store.pool.trashItemByItem(chosen));
  else if (s.kind === "move") {
    const target = at(s.under);
    commit(store, () => {
      chosen.updateParentId(target === undefined || target === chosen ? "root" : target.id);
      chosen.updatePosition(chosen.position + "V");
    });
  } else if (s.kind === "cut") {
    select(store, chosen, s.both ? at(s.other) : undefined);
    store.commands.executeCommand(new CutCommand(commandMap.CutWithKeyboard));
  } else {
    select(store, chosen);
    store.commands.executeCommand(new PasteCommand(commandMap.PasteWithKeyboard, {}));
  }
}

/** Lets the command, its commit and the save after it end. */
async function settled(store: RootStore): Promise<void> {
  for (let turn = 0; turn < 10 || store.transactions.transactionType !== "none"; turn++) await settle();
  await documentSaver(store).settled();
}

/** The pool's ranks ascend in its order, and its indexes answer what a walk of its list gives. */
function expectPoolInStep(store: RootStore, everId: ReadonlySet<string>): void {
  const { items } = store.pool;
  const ranks = items.map((item) => item.poolRank);
  expect(ranks.every((rank, at) => rank >= 0 && (at === 0 || rank > ranks[at - 1]))).toBe(true);
  const parents = new Set(["root", "trash", ...everId]);
  for (const id of everId) expect(store.pool.getItemById(id)).toBe(items.find((item) => item.id === id));
  for (const parent of parents) {
    const children = items.filter((item) => item.parent_id === parent);
    const sorted = children
      .map((item) => ({ item, position: item.position, rank: item.poolRank }))
      .sort((x, y) => compareByPosition(x, y) || x.rank - y.rank)
      .map((entry) => entry.item);
    expect(store.pool.getItemsByParentId(parent)).toEqual(sorted);
    expect(store.pool.hasItemsWithParentId(parent)).toBe(children.length > 0);
  }
}

/** An opened document of 700 records: ten folders of 69 tasks each. */
function openedRecords(): ItemData[] {
  const records: ItemData[] = [];
  const folderKeys = generateKeys(10);
  const taskKeys = generateKeys(69);
  folderKeys.forEach((position, folder) => {
    const id = testId("f", folder);
    records.push({ id, parent_id: "root", position, text: "folder " + folder });
    taskKeys.forEach((key, task) =>
      records.push({
        id: testId("t", folder * 100 + task),
        parent_id: id,
        position: key,
        text: "task " + task,
      }),
    );
  });
  return records;
}

/** A check list of 605 lines, every tenth task with a finished one under it: two slices. */
const longCheckList = Array.from({ length: 550 }, (_, at) =>
  at % 10 === 0 ? `- [ ] line ${at}\n  - [x] under ${at}` : `- [ ] line ${at}`,
).join("\n");

describe("the saved document over random sessions of commits", () => {
  afterEach(() => {
    setHostTransport(undefined);
    vi.restoreAllMocks();
  });

  // Every step waits for its save: the runs take seconds on a loaded machine.
  it("keeps the pool's ranks and indexes, and the host's records, in step with the document", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "info").mockImplementation(() => {});
    // An empty paste, an undo with nothing to undo: refusals are logged, never a fault here.
    vi.spyOn(console, "error").mockImplementation(() => {});
    await fc.assert(
      fc.asyncProperty(fc.array(step, { minLength: 1, maxLength: 25 }), async (steps) => {
        const host = new FakeHost();
        host.clipboard = "- [ ] p\n  - [x] q\n    - [ ] r\n- [ ] s";
        const store = createStore();
        buildTree(store, { A: {}, B: { B1: { B1a: {} }, B2: {} }, C: { C1: {} }, D: {} });
        const everId = new Set(store.pool.items.map((item) => item.id));
        await settled(store);
        for (const s of steps) {
          run(store, s);
          await settled(store);
          for (const item of store.pool.items) everId.add(item.id);
          expectPoolInStep(store, everId);
          expect(host.files.get(documentPath)).toBe(store.pool.poolToJSON());
          expect(host.records.ranks(documentPath)).toEqual(store.pool.items.map((item) => item.poolRank));
        }
      }),
      { numRuns: 60 },
    );
  }, 60000);

  // The hand-off after the open, a paste of 605 lines and the undo or redo of one run in slices
  // over several tasks; the next step may come while one is still under way.
  it("keeps the host's records in step when commits come while a long paste, its undo or the hand-off after opening is under way", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "info").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    const timedStep = fc.record({ step, tasks: fc.nat({ max: 4 }) });
    await fc.assert(
      fc.asyncProperty(fc.array(timedStep, { minLength: 1, maxLength: 10 }), async (steps) => {
        const host = new FakeHost();
        host.clipboard = longCheckList;
        const store = createStore({ open: false });
        store.pool.loadRecords(openedRecords());
        await settle();
        // As opening does: the document becomes current, then its records go to the host.
        runInAction(() => (store.file.currentFile = documentPath));
        void documentSaver(store).save(documentPath, false);
        for (const { step: s, tasks } of steps) {
          run(store, s);
          for (let turn = 0; turn < tasks; turn++) await settle();
        }
        // The last step's save, or a commit of its own when no step wrote the file.
        run(store, { kind: "edit", pick: 0 });
        await settled(store);
        expectPoolInStep(store, new Set(store.pool.items.map((item) => item.id)));
        expect(host.files.get(documentPath)).toBe(store.pool.poolToJSON());
        expect(host.records.ranks(documentPath)).toEqual(store.pool.items.map((item) => item.poolRank));
      }),
      { numRuns: 15 },
    );
  }, 120000);
});
