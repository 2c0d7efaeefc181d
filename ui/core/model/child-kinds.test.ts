import { autorun } from "mobx";
import { commandMap } from "../commands/trigger-table";
import { addItems, createStore, testId } from "../testing/store";
import type { Item } from "./item";

type Store = ReturnType<typeof createStore>;

const folder = testId("f");
const done = testId("a");
const open = testId("b");
const below = testId("c");
const other = testId("d");

/**
 * A folder with a finished and an open task, and another folder with one open task; `extra`
 * items come with them. The folder's progress is watched from before the change on, so that the
 * change reaches it through the kept counts, not a count made afresh.
 */
function watchedFolder(extra: { id: string; parent_id: string; finished?: boolean }[] = []) {
  const store = createStore();
  const [top] = addItems(
    store,
    { id: folder },
    { id: done, parent_id: folder, finished: true },
    { id: open, parent_id: folder },
    { id: other },
    { id: testId("e"), parent_id: other },
    ...extra,
  );
  const seen: number[] = [];
  const stop = autorun(() => seen.push(top.progression));
  return { store, top, seen, stop };
}

const itemWithId = (store: Store, id: string): Item => store.pool.items.find((item) => item.id === id)!;

function change(store: Store, body: () => void) {
  store.transactions.transaction(body, commandMap.ChangeTextWithKeyboard);
}

describe("the counted kinds of a watched folder's children", () => {
  it.each([
    {
      path: "a finished task becomes a parent",
      extra: [],
      act: (store: Store) => change(store, () => store.pool.addItem({ id: below, parent_id: done })),
      before: 1 / 2,
      after: 0,
    },
    {
      path: "a parent whose only child goes is a finished task again",
      extra: [{ id: below, parent_id: done }],
      act: (store: Store) => change(store, () => store.pool.removeItemByItem(itemWithId(store, below))),
      before: 0,
      after: 1 / 2,
    },
    {
      path: "a finished task's id written to a parent's id makes it a folder",
      extra: [],
      act: (store: Store) => change(store, () => itemWithId(store, done).updateField("id", other)),
      before: 1 / 2,
      after: 0,
    },
    {
      path: "a folder's id written to an id nobody is under makes it a finished task",
      extra: [{ id: below, parent_id: done }],
      act: (store: Store) => change(store, () => itemWithId(store, done).updateField("id", testId("g"))),
      before: 0,
      after: 1 / 2,
    },
    {
      path: "a task's finished written",
      extra: [],
      act: (store: Store) => change(store, () => itemWithId(store, open).updateField("finished", true)),
      before: 1 / 2,
      after: 1,
    },
    {
      path: "a finished task's finished written back",
      extra: [],
      act: (store: Store) => change(store, () => itemWithId(store, done).updateField("finished", false)),
      before: 1 / 2,
      after: 0,
    },
  ])("$path: the progress goes from $before to $after", ({ extra, act, before, after }) => {
    const { store, top, seen, stop } = watchedFolder(extra);
    try {
      act(store);
      expect(seen).toEqual([before, after]);
      expect(top.progression).toBe(after);
      expect(store.pool.getChildKinds(folder).tasks + store.pool.getChildKinds(folder).folders.length).toBe(
        2,
      );
    } finally {
      stop();
    }
  });
});
