import fc from "fast-check";
import { describe, expect, it, vi } from "vitest";
import { commandMap } from "../commands/trigger-table";
import { addItems, createStore, testId } from "../testing/store";
import * as positionKeys from "./position-keys";
import { keysAreInOrder } from "./position-keys";

type Store = ReturnType<typeof createStore>;

// Few parents and few keys, among them texts that are no key and keys held twice.
const parents = ["root", testId("p"), testId("q")];
const positions = ["a0", "a1", "a2", "a0V", "Zz", "", "b00", "a1"];

type Step =
  | { kind: "add"; parent: number; position: number; many: number }
  | { kind: "remove"; pick: number }
  | { kind: "move"; pick: number; parent: number }
  | { kind: "key"; pick: number; position: number };

const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({
    kind: fc.constant("add" as const),
    parent: fc.nat({ max: parents.length - 1 }),
    position: fc.nat({ max: positions.length - 1 }),
    // Past eight at once the sorted list takes them in by one merge.
    many: fc.integer({ min: 1, max: 12 }),
  }),
  fc.record({ kind: fc.constant("remove" as const), pick: fc.nat() }),
  fc.record({
    kind: fc.constant("move" as const),
    pick: fc.nat(),
    parent: fc.nat({ max: parents.length - 1 }),
  }),
  fc.record({
    kind: fc.constant("key" as const),
    pick: fc.nat(),
    position: fc.nat({ max: positions.length - 1 }),
  }),
);

let counter = 0;

function apply(store: Store, s: Step): void {
  const { pool } = store;
  const items = pool.items.slice();
  const chosen = "pick" in s && items.length > 0 ? items[s.pick % items.length] : undefined;
  if (s.kind !== "add" && chosen === undefined) return;
  if (s.kind === "move" && chosen!.parent_id === parents[s.parent]) return;
  if (s.kind === "key" && chosen!.position === positions[s.position]) return;
  store.transactions.transaction(() => {
    if (s.kind === "add")
      pool.addItems(
        Array.from({ length: s.many }, (_, at) => ({
          id: testId("i", counter++),
          parent_id: parents[s.parent],
          position: positions[(s.position + at) % positions.length],
        })),
      );
    else if (s.kind === "remove") pool.removeItemByItem(chosen!);
    else if (s.kind === "move") chosen!.updateField("parent_id", parents[s.parent]);
    else chosen!.updateField("position", positions[s.position]);
  }, commandMap.ChangeTextWithKeyboard);
}

describe("whether a parent's child keys are in order, kept with its sorted children", () => {
  it("agrees with a look at every key after any sequence of changes", () => {
    fc.assert(
      fc.property(
        fc.array(step, { maxLength: 30 }),
        fc.array(fc.boolean(), { maxLength: 30 }),
        (steps, asks) => {
          const store = createStore();
          steps.forEach((s, at) => {
            apply(store, s);
            // Asked for now and then, so that the count is kept across some steps and made in others.
            if (asks[at] ?? true)
              for (const parent of parents)
                expect(store.pool.childKeysInOrder(parent)).toBe(
                  keysAreInOrder(store.pool.getItemsByParentId(parent)),
                );
          });
          for (const parent of parents)
            expect(store.pool.childKeysInOrder(parent)).toBe(
              keysAreInOrder(store.pool.getItemsByParentId(parent)),
            );
        },
      ),
      // A fixed seed: the same cases every run, so that a slip in the kept counts fails every time.
      { numRuns: 300, seed: 48 },
    );
  });

  it("answers after a change of one key without looking at the others", () => {
    const store = createStore();
    const keys = positionKeys.generateKeys(1000);
    const items = addItems(store, ...keys.map((position, at) => ({ id: testId("k", at), position })));
    expect(store.pool.childKeysInOrder("root")).toBe(true);
    store.transactions.transaction(
      () => items[500].updateField("position", keys[499]),
      commandMap.ChangeTextWithKeyboard,
    );
    const looks = vi.spyOn(positionKeys, "isPositionKey");
    expect(store.pool.childKeysInOrder("root")).toBe(false);
    expect(looks).not.toHaveBeenCalled();
  });
});
