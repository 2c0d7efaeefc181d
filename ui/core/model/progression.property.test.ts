import fc from "fast-check";
import { autorun } from "mobx";
import { describe, expect, it, vi } from "vitest";
import { commandMap } from "../commands/trigger-table";
import { addItems, createStore, testId } from "../testing/store";
import { walkDepthFirst } from "./depth-first";
import type { Item } from "./item";

type Store = ReturnType<typeof createStore>;

// Ids from a small set, so that random steps make folders and ids held twice; parents may also
// be the root. A step that would close a loop of ids is left out: no document holds one (the
// reader refuses it and no command makes one), and a folder's progress in a loop is not defined.
const ids = Array.from({ length: 6 }, (_, n) => testId("p", n));
const parents = ["root", ...ids];

type Addition = { id: number; parent: number; finished: boolean };

type Step =
  | ({ kind: "add" } & Addition)
  | { kind: "addMany"; additions: Addition[] }
  | { kind: "remove"; pick: number }
  | { kind: "move"; pick: number; parent: number }
  | { kind: "toggle"; pick: number }
  | { kind: "rename"; pick: number; id: number };

const addition = {
  id: fc.nat({ max: ids.length - 1 }),
  parent: fc.nat({ max: parents.length - 1 }),
  finished: fc.boolean(),
};

const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({ kind: fc.constant("add" as const), ...addition }),
  // Several items appended in one change fill the indexes in bulk; under the root, so that the
  // change itself makes no loop.
  fc.record({
    kind: fc.constant("addMany" as const),
    additions: fc.array(fc.record({ ...addition, parent: fc.constant(0) }), { minLength: 2, maxLength: 6 }),
  }),
  fc.record({ kind: fc.constant("remove" as const), pick: fc.nat() }),
  fc.record({
    kind: fc.constant("move" as const),
    pick: fc.nat(),
    parent: fc.nat({ max: parents.length - 1 }),
  }),
  fc.record({ kind: fc.constant("toggle" as const), pick: fc.nat() }),
  fc.record({ kind: fc.constant("rename" as const), pick: fc.nat(), id: fc.nat({ max: ids.length - 1 }) }),
);

/** Whether following parents from some id comes back to it. */
function holdsLoop(links: readonly (readonly [id: string, parent: string])[]): boolean {
  const parentsOf = new Map<string, string[]>();
  for (const [id, parent] of links) parentsOf.set(id, [...(parentsOf.get(id) ?? []), parent]);
  const state = new Map<string, "open" | "done">();
  const reachesOpen = (id: string): boolean => {
    if (state.get(id) === "open") return true;
    if (state.get(id) === "done") return false;
    state.set(id, "open");
    const loops = (parentsOf.get(id) ?? []).some(reachesOpen);
    state.set(id, "done");
    return loops;
  };
  return [...parentsOf.keys()].some(reachesOpen);
}

/** The id and parent of every item once `s` is applied. */
function linksAfter(items: readonly Item[], s: Step, chosen: Item | undefined): [string, string][] {
  const links = items.map((item): [string, string] => [
    s.kind === "rename" && item === chosen ? ids[s.id] : item.id,
    s.kind === "move" && item === chosen ? parents[s.parent] : item.parent_id,
  ]);
  if (s.kind === "add") links.push([ids[s.id], parents[s.parent]]);
  return links;
}

function apply(store: Store, s: Step): void {
  const { pool } = store;
  const items = pool.items.slice();
  const chosen = "pick" in s && items.length > 0 ? items[s.pick % items.length] : undefined;
  if (s.kind !== "add" && s.kind !== "addMany" && chosen === undefined) return;
  // A write of the value a field holds changes nothing, and a transaction must change something.
  if (s.kind === "move" && chosen!.parent_id === parents[s.parent]) return;
  if (s.kind === "rename" && chosen!.id === ids[s.id]) return;
  if (holdsLoop(linksAfter(items, s, chosen))) return;
  store.transactions.transaction(() => {
    if (s.kind === "add") pool.addItem({ id: ids[s.id], parent_id: parents[s.parent], finished: s.finished });
    else if (s.kind === "addMany")
      for (const a of s.additions)
        pool.addItem({ id: ids[a.id], parent_id: parents[a.parent], finished: a.finished });
    else if (s.kind === "remove") pool.removeItemByItem(chosen!);
    else if (s.kind === "move") chosen!.updateField("parent_id", parents[s.parent]);
    else if (s.kind === "toggle") chosen!.updateField("finished", !chosen!.finished);
    else chosen!.updateField("id", ids[s.id]);
  }, commandMap.ChangeTextWithKeyboard);
}

/** A folder's progress by a walk over every item below it, each child listed whole. */
function walkedProgression(store: Store, root: Item): number {
  const values = new Map<Item, number>();
  const childrenOf = (item: Item) => store.pool.items.filter((child) => child.parent_id === item.id);
  walkDepthFirst<Item>([root], childrenOf, {
    leave: (item, _depth, children) => {
      let sum = 0;
      let count = 0;
      for (const child of children) {
        const value = values.get(child);
        if (value === undefined) continue;
        sum += value;
        count++;
      }
      values.set(item, count === 0 ? (item.finished ? 1 : 0) : sum / count);
    },
  });
  return values.get(root) ?? 0;
}

describe("a folder's progress kept from counted tasks", () => {
  it("agrees with a walk over every item after any sequence of changes, watched or read afresh", () => {
    fc.assert(
      fc.property(fc.array(step, { maxLength: 40 }), (steps) => {
        const store = createStore();
        // Watched items keep their progress (and their parents' tallies) from change to change.
        const watched = new Map<Item, number>();
        const stop = autorun(() => {
          watched.clear();
          for (const item of store.pool.items) watched.set(item, item.progression);
        });
        try {
          for (const s of steps) {
            apply(store, s);
            for (const item of store.pool.items) {
              const expected = walkedProgression(store, item);
              expect(watched.get(item)).toBeCloseTo(expected, 12);
              expect(item.progression).toBeCloseTo(expected, 12);
            }
          }
        } finally {
          stop();
        }
      }),
      // A fixed seed: the same cases every run, so that a slip in the kept counts fails every time.
      { numRuns: 300, seed: 48 },
    );
  });
});

describe("a folder's progress after a change among its tasks", () => {
  it("takes the tasks from their count and walks only the folders", () => {
    const store = createStore();
    const folder = testId("f");
    const sub = testId("s");
    const tasks = Array.from({ length: 1000 }, (_, n) => ({ id: testId("t", n), parent_id: folder }));
    const [top, , first] = addItems(store, { id: folder }, { id: sub, parent_id: folder }, ...tasks, {
      id: testId("u"),
      parent_id: sub,
      finished: true,
    });
    const seen: number[] = [];
    const stop = autorun(() => seen.push(top.progression));
    const looks = vi.spyOn(store.pool, "getChildKinds");
    // Another task than the one written: its flag is counted already.
    const flags = vi.spyOn(store.pool.items[3], "finished", "get");
    store.transactions.transaction(
      () => first.updateField("finished", true),
      commandMap.ChangeFinishedWithMouse,
    );
    stop();
    expect(seen).toEqual([1 / 1001, 2 / 1001]);
    // The folder and its one sub-folder, not a look at each of the thousand tasks.
    expect(looks).toHaveBeenCalledTimes(2);
    expect(flags).not.toHaveBeenCalled();
  });
});
