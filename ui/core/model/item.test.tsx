// @vitest-environment jsdom
import { act, render } from "@testing-library/react";
import { autorun, configure, observe, runInAction } from "mobx";
import { observer } from "mobx-react-lite";
import { commandMap } from "../commands/trigger-table";
import { addItems, createStore, testId } from "../testing/store";
import { ITEM_FIELDS, type Item, type ItemField, type ItemFields } from "./item";

// The item's fields are observable without MobX's per-object set-up: these are the ways such
// fields could fall out of step with what views and the undo history see.

type Store = ReturnType<typeof createStore>;

const a = testId("a");
const b = testId("b");
const c = testId("c");

function change(store: Store, body: () => void) {
  return store.transactions.transaction(body, commandMap.ChangeTextWithKeyboard);
}

/** Runs `read` in an autorun and returns what it saw each time it ran. */
function watch<T>(read: () => T): { seen: T[]; stop: () => void } {
  const seen: T[] = [];
  const stop = autorun(() => void seen.push(read()));
  return { seen, stop };
}

const written: { [F in ItemField]: ItemFields[F] } = {
  id: b,
  parent_id: c,
  position: "a5",
  text: "Milk",
  finished: true,
  finishedAt: new Date(1),
  trashed: true,
  trashedAt: new Date(2),
  createdAt: new Date(3),
  updatedAt: new Date(4),
};

describe("an item's observable fields", () => {
  it.each(ITEM_FIELDS.map((field) => [field]))(
    "%s: a write tells its readers, records the undo step and drops the record text",
    (field) => {
      const store = createStore();
      const [item] = addItems(store, { id: a, position: "a0" });
      const before = item[field];
      const textBefore = item.recordText();
      const { seen, stop } = watch(() => item[field]);
      const record = change(store, () => item.updateField(field, written[field] as never))!;
      stop();
      expect(seen).toEqual([before, written[field]]);
      expect(record.operations).toEqual([
        {
          type: "update",
          itemId: field === "id" ? b : a,
          property: field,
          oldValue: before,
          newValue: written[field],
        },
      ]);
      expect(item.recordText()).not.toBe(textBefore);
      expect(store.pool.takeChanges().changed.map(([, changed]) => changed)).toEqual([item]);
    },
  );

  it("tells only the readers of the written field", () => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    const text = watch(() => item.text);
    const position = watch(() => item.position);
    change(store, () => item.updateText("Milk"));
    text.stop();
    position.stop();
    expect(text.seen).toEqual(["", "Milk"]);
    expect(position.seen).toEqual([""]);
  });

  it.each([
    ["the same text", (item: Item) => item.updateField("text", "Milk"), 0],
    ["the same flag", (item: Item) => item.updateField("finished", false), 0],
    ["the same date object", (item: Item) => item.updateField("createdAt", item.createdAt), 0],
    // As a MobX reference: another Date of the same instant is a change.
    [
      "another date of the same instant",
      (item: Item) => item.updateField("createdAt", new Date(item.createdAt!)),
      1,
    ],
  ])("writing %s records %i operations", (_, write, count) => {
    const store = createStore();
    const [item] = addItems(store, { id: a, text: "Milk" });
    store.pool.takeChanges();
    const { seen, stop } = watch(() => item.text + item.createdAt!.getTime());
    store.transactions.beginTransaction(commandMap.ChangeTextWithKeyboard);
    write(item);
    expect(store.transactions.currentOperations).toHaveLength(count);
    store.transactions.cancelTransaction();
    stop();
    expect(store.pool.takeChanges().changed).toHaveLength(count);
    expect(seen).toHaveLength(1 + count);
  });

  it("warns, as MobX does in strict mode, of a write outside an action, and keeps it", () => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    store.transactions.beginTransaction(commandMap.ChangeTextWithKeyboard);
    item.text = "outside";
    runInAction(() => (item.position = "a1"));
    store.transactions.commitTransaction();
    expect(warn.mock.calls).toEqual([
      [expect.stringMatching(/^\[MobX\] Since strict-mode is enabled, .*Tried to modify: Item@\w+\.text$/)],
    ]);
    expect([item.text, item.position]).toEqual(["outside", "a1"]);
    warn.mockRestore();
  });

  it("warns of a read outside a reactive context only where the program asks for it", () => {
    const store = createStore();
    const [item] = addItems(store, { id: a });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    void item.text;
    configure({ observableRequiresReaction: true });
    try {
      void item.position;
      autorun(() => void item.finished)();
    } finally {
      configure({ observableRequiresReaction: false });
    }
    expect(warn.mock.calls).toEqual([[expect.stringContaining("Item@" + a + ".position")]]);
    warn.mockRestore();
  });

  it("re-renders an observer component on a write of a field it shows", () => {
    const store = createStore();
    const [item] = addItems(store, { id: a, text: "Milk" });
    let renders = 0;
    const Row = observer(({ shown }: { shown: Item }) => {
      renders++;
      return <span>{shown.text}</span>;
    });
    const view = render(<Row shown={item} />);
    act(() => void change(store, () => item.updateText("Bread")));
    act(() => void change(store, () => item.updatePosition("a3")));
    expect(view.container.textContent).toBe("Bread");
    // The second edit also stamped updatedAt, which the row does not show.
    expect(renders).toBe(2);
  });
});

describe("an item's derived values", () => {
  it("made by a read outside any reaction, still follow later changes once observed", () => {
    const store = createStore();
    const [folder] = addItems(store, { id: a }, { id: b, parent_id: a, position: "a1" });
    expect(folder.children.map((item) => item.id)).toEqual([b]);
    expect([folder.hasChildren, folder.progression]).toEqual([true, 0]);
    const children = watch(() => folder.children.map((item) => item.id));
    const flags = watch(() => [folder.hasChildren, folder.progression]);
    const [child] = addItems(store, { id: c, parent_id: a, position: "a0" });
    change(store, () => child.updateFinished(true));
    change(store, () => store.pool.trashItemById(b));
    change(store, () => store.pool.trashItemById(c));
    children.stop();
    flags.stop();
    expect(children.seen).toEqual([[b], [c, b], [c], []]);
    expect(flags.seen).toEqual([
      [true, 0],
      [true, 0.5],
      [true, 1],
      [false, 0],
    ]);
  });

  it("follow a leaf that becomes a folder and an id that is rewritten", () => {
    const store = createStore();
    const [folder, leaf] = addItems(store, { id: a }, { id: b, parent_id: a });
    const { seen, stop } = watch(() => folder.progression);
    addItems(store, { id: c, parent_id: b, finished: true });
    change(store, () => leaf.updateField("id", testId("d")));
    change(store, () => store.pool.getItemById(c)!.updateField("parent_id", testId("d")));
    const [other] = addItems(store, { id: testId("e"), parent_id: a });
    change(store, () => other.updateField("id", testId("f")));
    addItems(store, { id: testId("g"), parent_id: testId("f"), finished: true });
    stop();
    expect(seen).toEqual([0, 1, 0, 1, 0.5, 1]);
  });
});

describe("the pool's list changes", () => {
  it("record an addition of many items in one step, and undo and redo it exactly", () => {
    const store = createStore();
    addItems(store, { id: a, text: "kept" });
    // Re-adding stamps an item anew, so compare what undo and redo must keep.
    const records = () =>
      store.pool.items.map(({ id, parent_id, position, text }) => [id, parent_id, position, text]);
    const before = records();
    const steps: number[] = [];
    const stop = observe(store.transactions.currentOperations, (step) => {
      if (step.type === "splice" && step.addedCount > 0) steps.push(step.addedCount);
    });
    const data = Array.from({ length: 500 }, (_, at) => ({
      id: testId("p", at),
      parent_id: a,
      text: `${at}`,
    }));
    change(store, () => store.pool.addItems(data));
    stop();
    expect(steps).toEqual([500]);
    const after = records();
    store.transactions.undo();
    expect(records()).toEqual(before);
    store.transactions.redo();
    expect(records()).toEqual(after);
    expect(store.pool.getItemsByParentId(a)).toHaveLength(500);
  });
});
