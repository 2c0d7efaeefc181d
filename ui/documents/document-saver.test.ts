import { commandMap } from "../core/commands/trigger-table";
import type { Item } from "../core/model/item";
import { addItems, createStore, documentPath, testId } from "../core/testing/store";
import { setHostTransport } from "../host/bridge";
import type { RootStore } from "../shell/root-store";
import { documentSaver } from "./document-saver";
import { CloseCurrentFileCommand, OpenFileCommand } from "./file-commands";
import { FakeHost } from "./testing/fake-host";

// Frames and idle moments by hand: callbacks asked for wait until the test gives them.
let frameCallbacks: FrameRequestCallback[] = [];
let idleCallbacks: (() => void)[] = [];
let host: FakeHost;

beforeEach(() => {
  frameCallbacks = [];
  idleCallbacks = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frameCallbacks.push(callback));
  vi.stubGlobal("requestIdleCallback", (callback: () => void) => idleCallbacks.push(callback));
  host = new FakeHost();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
});

afterEach(() => {
  setHostTransport(undefined);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const wait = (ms = 0) => new Promise((resolve) => setTimeout(resolve, ms));

/** Runs the frame's callbacks, then lets the tasks after it run. */
async function paintFrame(): Promise<void> {
  const callbacks = frameCallbacks;
  frameCallbacks = [];
  for (const callback of callbacks) callback(performance.now());
  for (let turn = 0; turn < 5; turn++) await wait();
}

/** Gives the page an idle moment, then lets the tasks after it run. */
async function beIdle(): Promise<void> {
  const callbacks = idleCallbacks;
  idleCallbacks = [];
  for (const callback of callbacks) callback();
  for (let turn = 0; turn < 5; turn++) await wait();
}

/** Paints frames and gives idle moments until no save waits or is in flight. */
async function saved(store: RootStore): Promise<void> {
  for (let turn = 0; turn < 50 && (turn < 3 || documentSaver(store).saving(documentPath)); turn++) {
    await paintFrame();
    await beIdle();
  }
}

const saveCalls = () => host.callsOf("save_document_changes").map((call) => call.args);

function commit(store: RootStore, body: () => void): void {
  store.transactions.transaction(body, commandMap.ExitEditWithKeyboard);
}

describe("the automatic save", () => {
  it("starts only once the commit's frame is painted", async () => {
    const store = createStore();
    const order: string[] = [];
    setHostTransport({
      platform: "linux",
      invoke: async (name) => void (name === "save_document_changes" && order.push(name)),
      listen: async () => () => {},
    });
    addItems(store, { id: testId("a"), parent_id: "root", position: "a0" });
    order.push("commit returned");
    requestAnimationFrame(() => order.push("frame"));
    await wait(10);
    expect(order).toEqual(["commit returned"]);
    await paintFrame();
    expect(order).toEqual(["commit returned", "frame", "save_document_changes"]);
  });

  it("writes after edits, moves, deletes, undos and redos exactly what the whole-document writer gives", async () => {
    const store = createStore();
    const [a, b, c] = addItems(
      store,
      { id: testId("a"), parent_id: "root", position: "a0", text: "one" },
      { id: testId("b"), parent_id: "root", position: "a1", text: "two" },
      { id: testId("c"), parent_id: "root", position: "a2", text: "three" },
    );
    const steps: [string, () => void][] = [
      ["edit", () => commit(store, () => b.updateText('zwei \u2028 "quoted" \\ \u0001'))],
      ["move", () => commit(store, () => (c.updateParentId(a.id), c.updatePosition("a0")))],
      ["finish", () => commit(store, () => a.updateFinished(true))],
      ["delete", () => commit(store, () => store.pool.trashItemByItem(b))],
      ["undo", () => store.transactions.undo()],
      ["redo", () => store.transactions.redo()],
      ["create", () => addItems(store, { id: testId("d"), parent_id: a.id, position: "a1", text: "four" })],
      // Undoing a creation takes the item out of the pool; redoing it appends it again.
      ["undo create", () => store.transactions.undo()],
      ["redo create", () => store.transactions.redo()],
      ["undo move", () => (store.transactions.undo(), store.transactions.undo(), store.transactions.undo())],
    ];
    for (const [, step] of steps) {
      step();
      await saved(store);
      expect(host.files.get(documentPath)).toBe(store.pool.poolToJSON());
    }
    // Only the first save sent the records it did not change.
    const sent = saveCalls();
    expect(sent[0].reset).toBe(true);
    expect(sent.slice(1).every((message) => !message.reset)).toBe(true);
    expect(sent.slice(1).every((message) => (message.changed as unknown[]).length <= 3)).toBe(true);
  });

  it("keeps extra keys and their order, and reuses an unchanged record's text", async () => {
    const store = createStore();
    store.pool.JSONToPool(
      '[{"id":"' +
        testId("a") +
        '","parent_id":"root","position":"a0","text":"x","2":"two","extra":{"b":1,"a":[1,2]},"createdAt":"2024-01-02"}]',
    );
    const [item] = store.pool.items;
    const toPlain = vi.spyOn(item as Item, "toPlain");
    addItems(store, { id: testId("b"), parent_id: "root", position: "a1" });
    await saved(store);
    addItems(store, { id: testId("c"), parent_id: "root", position: "a2" });
    await saved(store);
    expect(host.files.get(documentPath)).toBe(store.pool.poolToJSON());
    expect(host.files.get(documentPath)).toContain('"2":"two","extra":{"b":1,"a":[1,2]}}');
    // Once for its first text and once more by the check above; the second save left it alone.
    expect(toPlain).toHaveBeenCalledTimes(2);
  });

  it("sends a large change in bounded messages and writes only with the last", async () => {
    const store = createStore();
    const records = Array.from({ length: 1100 }, (_, at) => ({
      id: testId("p", at),
      parent_id: "root",
      position: "a" + String(at).padStart(5, "0"),
    }));
    addItems(store, ...records);
    await saved(store);
    const sent = saveCalls();
    expect(sent.map((message) => (message.changed as unknown[]).length)).toEqual([500, 500, 100]);
    expect(sent.map((message) => message.write)).toEqual([false, false, true]);
    expect(host.files.get(documentPath)).toBe(store.pool.poolToJSON());
  });

  it.each([
    ["every part is answered", false],
    ["the first part is refused on the way", true],
  ])(
    "sends a large change's parts without waiting for their answers, and the write once every earlier part is answered: %s",
    async (_, refused) => {
      const store = createStore();
      vi.spyOn(console, "error").mockImplementation(() => {});
      const [first] = addItems(store, { id: testId("a"), parent_id: "root", position: "a0" });
      await saved(store);
      const before = host.files.get(documentPath);
      host.hold("save_document_changes");
      addItems(
        store,
        ...Array.from({ length: 1100 }, (_, at) => ({
          id: testId("p", at),
          parent_id: "root",
          position: "b" + String(at).padStart(5, "0"),
        })),
      );
      await paintFrame();
      expect(
        saveCalls()
          .slice(1)
          .map((message) => message.write),
      ).toEqual([false, false]);
      if (refused) host.refuse("save_document_changes", "too deep");
      else host.release("save_document_changes");
      await paintFrame();
      // The write waits for the second answer, whatever the first was.
      expect(saveCalls()).toHaveLength(3);
      host.release("save_document_changes");
      await paintFrame();
      host.unhold("save_document_changes");
      if (refused) {
        // No part after the refused one asked for a write: the file is the last whole document.
        expect(saveCalls()).toHaveLength(3);
        expect(host.files.get(documentPath)).toBe(before);
        commit(store, () => first.updateText("again"));
      } else host.release("save_document_changes");
      await saved(store);
      expect(host.files.get(documentPath)).toBe(store.pool.poolToJSON());
      if (refused) expect(saveCalls()[3]).toMatchObject({ reset: true });
    },
  );

  it("keeps a few parts of a large change on the way at a time, and sends the next as each is answered", async () => {
    const store = createStore();
    addItems(store, { id: testId("a"), parent_id: "root", position: "a0" });
    await saved(store);
    host.hold("save_document_changes");
    addItems(
      store,
      ...Array.from({ length: 10000 }, (_, at) => ({
        id: testId("p", at),
        parent_id: "root",
        position: "b" + String(at).padStart(5, "0"),
      })),
    );
    await paintFrame();
    const onTheWay: number[] = [];
    for (let turn = 0; turn < 100 && host.pending("save_document_changes") > 0; turn++) {
      onTheWay.push(host.pending("save_document_changes"));
      host.release("save_document_changes");
      await paintFrame();
    }
    host.unhold("save_document_changes");
    await saved(store);
    // Twenty parts: eight at once until the last eight are answered one after another.
    expect(Math.max(...onTheWay)).toBe(8);
    expect(saveCalls().slice(1)).toHaveLength(20);
    expect(host.files.get(documentPath)).toBe(store.pool.poolToJSON());
  });

  it("hands an opened document's records over in small messages, one an idle moment, and at full pace once a save waits", async () => {
    const store = createStore({ open: false });
    const records = Array.from({ length: 450 }, (_, at) => ({
      id: testId("p", at),
      parent_id: "root",
      position: "a" + String(at).padStart(5, "0"),
    }));
    host.files.set(documentPath, JSON.stringify(records));
    store.commands.executeCommand(
      new OpenFileCommand(commandMap.OpenRecentFileWithCli, { path: documentPath }),
    );
    for (let turn = 0; turn < 20 && store.file.currentFile !== documentPath; turn++) await wait();
    const sent = () => saveCalls().map((message) => [(message.changed as unknown[]).length, message.write]);
    await paintFrame();
    expect(sent()).toEqual([[100, false]]);
    await paintFrame();
    expect(sent()).toEqual([[100, false]]);
    await beIdle();
    expect(sent()).toEqual([
      [100, false],
      [100, false],
    ]);

    // Three more idle moments would hand the rest over; the edit's save needs it sooner.
    commit(store, () => store.pool.getItemById(testId("p", 7))!.updateText("seven"));
    let turns = 0;
    for (; turns < 10 && !saveCalls().some((message) => message.write); turns++) {
      await paintFrame();
      await beIdle();
    }
    expect(turns).toBeLessThanOrEqual(2);
    const handOff = sent().slice(0, -1);
    expect(handOff.every(([, write]) => write === false)).toBe(true);
    expect(handOff.reduce((total, [count]) => total + (count as number), 0)).toBe(450);
    expect(sent().at(-1)).toEqual([1, true]);
    expect(host.files.get(documentPath)).toBe(store.pool.poolToJSON());
  });

  it("keeps one save in flight and sends the newest changes next, merged", async () => {
    const store = createStore();
    const [a] = addItems(store, { id: testId("a"), parent_id: "root", position: "a0" });
    host.hold("save_document_changes");
    await paintFrame();
    expect(host.pending("save_document_changes")).toBe(1);
    for (const text of ["x", "xy", "xyz"]) {
      commit(store, () => a.updateText(text));
      await paintFrame();
    }
    expect(host.pending("save_document_changes")).toBe(1);
    host.release("save_document_changes");
    await paintFrame();
    expect(host.pending("save_document_changes")).toBe(1);
    host.release("save_document_changes");
    await saved(store);
    expect(saveCalls()).toHaveLength(2);
    expect(host.files.get(documentPath)).toBe(store.pool.poolToJSON());
    expect(host.files.get(documentPath)).toContain('"text":"xyz"');
  });

  it.each<[string, (store: RootStore, created: Item) => void]>([
    ["undone", (store) => store.transactions.undo()],
    ["trashed", (store, created) => commit(store, () => store.pool.trashItemByItem(created))],
  ])("leaves out of the file a row created while a save is in flight, then %s", async (_, takeOut) => {
    const store = createStore();
    addItems(store, { id: testId("a"), parent_id: "root", position: "a0" });
    host.hold("save_document_changes");
    await paintFrame();
    const [created] = addItems(store, { id: testId("b"), parent_id: "root", position: "a1", text: "made" });
    await paintFrame();
    takeOut(store, created);
    await paintFrame();
    // The second save carries both changes, merged: the later one decides.
    host.release("save_document_changes");
    await paintFrame();
    host.release("save_document_changes");
    await saved(store);
    expect(saveCalls()).toHaveLength(2);
    expect(host.files.get(documentPath)).toBe(store.pool.poolToJSON());
  });

  it("after a failed save sends every record again, so no change is lost", async () => {
    const store = createStore();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const [a, b] = addItems(
      store,
      { id: testId("a"), parent_id: "root", position: "a0" },
      { id: testId("b"), parent_id: "root", position: "a1" },
    );
    await saved(store);
    host.hold("save_document_changes");
    commit(store, () => a.updateText("lost?"));
    await paintFrame();
    host.refuse("save_document_changes", "bridge gone");
    await paintFrame();
    host.unhold("save_document_changes");
    commit(store, () => b.updateText("later"));
    await saved(store);
    expect(error).toHaveBeenCalledWith("execute: failed to save file " + documentPath + ": bridge gone");
    expect(saveCalls().at(-1)).toMatchObject({ reset: true, write: true });
    expect(host.files.get(documentPath)).toBe(store.pool.poolToJSON());
    expect(host.files.get(documentPath)).toContain('"text":"lost?"');
  });

  it("a save waiting for its frame takes the closing document's changes before the pool is emptied", async () => {
    const store = createStore();
    const [a] = addItems(store, { id: testId("a"), parent_id: "root", position: "a0" });
    await saved(store);
    commit(store, () => a.updateText("last words"));
    store.commands.executeCommand(new CloseCurrentFileCommand(commandMap.CloseCurrentFileWithMouse));
    expect(store.pool.items.length).toBe(0);
    await saved(store);
    expect(host.files.get(documentPath)).toContain('"text":"last words"');
  });
});
