import type { RootStore } from "../shell/root-store";
import { commandMap } from "../core/commands/trigger-table";
import { ToggleFinishedCommand } from "../core/commands/finishing";
import { SelectCommand } from "../core/commands/selection";
import { createStore, documentPath, testId } from "../core/testing/store";
import { OpenFileCommand } from "./file-commands";
import type { FakeHost } from "./testing/fake-host";
import type { DocumentPieces } from "../host/files";
import {
  listPath,
  quietFakeHost,
  record,
  removeFakeHost,
  run,
  savesSettled,
  storeWithDocument,
} from "./testing/file-commands";

const a = testId("a");
const b = testId("b");

let host: FakeHost;

beforeEach(() => ({ host } = quietFakeHost()));
afterEach(removeFakeHost);

function arrivingText() {
  let onPiece: (piece: string) => void = () => {};
  let end: () => void = () => {};
  let fail: (reason: unknown) => void = () => {};
  const text: DocumentPieces = (reader) =>
    new Promise((resolve, reject) => {
      onPiece = reader;
      end = () => resolve({ replacedBytes: false });
      fail = reject;
    });
  return {
    text,
    send: (piece: string) => onPiece(piece),
    end: () => end(),
    fail: (reason: unknown) => fail(reason),
  };
}

const openArriving = (path: string, text: DocumentPieces) =>
  new OpenFileCommand(commandMap.OpenRecentFileWithCli, { path, text });

/** A store with no document open, opening `listPath` from a text that arrives as the test says. */
async function readingIntoEmptyView() {
  const store = createStore({ open: false });
  const arriving = arrivingText();
  await run(store, openArriving(listPath, arriving.text));
  return { store, arriving };
}

const written = (id: string, parent = "root") => JSON.stringify(record(id, parent));

/** The view state once `listPath` is open with items of these ids. */
const openWith = (...ids: string[]) => ({ loadingFile: null, currentFile: listPath, context: "none", ids });

function viewState(store: RootStore) {
  return {
    loadingFile: store.file.loadingFile,
    currentFile: store.file.currentFile,
    context: store.ui.context,
    ids: store.pool.items.map((item) => item.id),
  };
}

describe("a document read into an empty view", () => {
  it("shows the records read so far, lets them be selected but not changed, and opens once all is read", async () => {
    const { store, arriving } = await readingIntoEmptyView();
    arriving.send(`[${written(a)},${written(b, a).slice(0, 10)}`);
    expect(viewState(store)).toEqual({
      loadingFile: listPath,
      currentFile: null,
      context: "none",
      ids: [a],
    });
    store.commands.executeCommand(new SelectCommand(commandMap.SelectWithLeftClick, { itemId: a }));
    store.commands.executeCommand(new ToggleFinishedCommand(commandMap.ToggleFinishedWithKeyboard));
    expect([store.ui.selection.slice(), store.pool.getItemById(a)?.finished]).toEqual([[a], false]);
    // Nothing is saved of a document that is not open yet.
    expect(host.callsOf("save_document_changes")).toEqual([]);
    arriving.send(written(b, a).slice(10) + "]");
    arriving.end();
    await savesSettled();
    // What was selected while reading stays selected.
    expect([viewState(store), store.ui.selection.slice(), store.ui.path.slice()]).toEqual([
      { ...openWith(a, b), context: "selection" },
      [a],
      [a],
    ]);
    expect([store.transactions.undoStack.length, store.transactions.redoStack.length]).toEqual([0, 0]);
    expect(host.callsOf("save_document_changes").map((call) => call.args.write)).toEqual([false]);
  });

  it.each([
    [
      "a later record breaks a rule",
      `,{"id":"${b}","parent_id":"root"}]`,
      () => {},
      'This is not a document: record 2, field "position": ',
    ],
    ["a later record repeats an id", `,${written(a)}]`, () => {}, "two items with the id " + a],
    [
      "the text stops coming",
      `,${written(b)}`,
      (arriving: ReturnType<typeof arrivingText>) => arriving.fail(new Error("the request was refused")),
      "the request was refused",
    ],
    ["the text ends too soon", `,${written(b)}`, () => {}, "Unexpected end of JSON input"],
  ])("empties the view again when %s, and keeps the reason", async (_, rest, stop, reason) => {
    const { store, arriving } = await readingIntoEmptyView();
    arriving.send(`[${written(a)}`);
    arriving.send(rest);
    expect([store.file.loadingFile, viewState(store).ids[0]]).toEqual([listPath, a]);
    store.commands.executeCommand(new SelectCommand(commandMap.SelectWithLeftClick, { itemId: a }));
    stop(arriving);
    arriving.end();
    await savesSettled();
    expect(viewState(store)).toEqual({ loadingFile: null, currentFile: null, context: "dialog", ids: [] });
    // The rows went, and their selection with them.
    expect([store.ui.selection.slice(), store.ui.path.slice()]).toEqual([[], []]);
    expect(store.file.openFailure?.reason).toContain(reason);
    expect(host.callsOf("save_document_changes")).toEqual([]);
  });

  it("keeps an open document on view until the next one is whole", async () => {
    const store = await storeWithDocument(host);
    const arriving = arrivingText();
    await run(store, openArriving(listPath, arriving.text));
    arriving.send(`[${written(testId("c"))},`);
    expect(viewState(store)).toEqual({
      loadingFile: null,
      currentFile: documentPath,
      context: "selection",
      ids: [a, b],
    });
    arriving.send(`${written(testId("d"))}]`);
    arriving.end();
    await savesSettled();
    expect(viewState(store).ids).toEqual([testId("c"), testId("d")]);
  });

  it("reads a document whose further keys the engine would reorder whole, and keeps them in place", async () => {
    const { store, arriving } = await readingIntoEmptyView();
    const second = `{"id":"${b}","parent_id":"root","position":"a1","z":0,"1":0}`;
    arriving.send(`[${written(a)},${second}]`);
    arriving.end();
    await savesSettled();
    expect(viewState(store)).toEqual(openWith(a, b));
    expect(store.pool.poolToJSON()).toContain('"updatedAt":null,"z":0,"1":0}');
  });

  describe("with the engine's background tasks", () => {
    let background: (() => void)[];
    beforeEach(() => {
      background = [];
      vi.stubGlobal("scheduler", { postTask: (task: () => void) => void background.push(task) });
    });
    afterEach(() => vi.unstubAllGlobals());

    /** An empty view reading the first two records of a text that goes on. */
    async function readingTwo() {
      const { store, arriving } = await readingIntoEmptyView();
      arriving.send(`[${written(a)},`);
      arriving.send(`${written(b)},`);
      return { store, arriving };
    }

    it("reads what comes after the first rows in background tasks, also once all has come", async () => {
      const { store, arriving } = await readingTwo();
      arriving.send(`${written(testId("c"))}`);
      expect(viewState(store).ids).toEqual([a]);
      background.shift()!();
      expect(viewState(store).ids).toEqual([a, b]);
      arriving.send(`,${written(testId("d"))}`);
      arriving.send("]");
      arriving.end();
      await savesSettled();
      expect(viewState(store).currentFile).toBeNull();
      while (background.length > 0) background.shift()!();
      await savesSettled();
      expect(viewState(store)).toEqual(openWith(a, b, testId("c"), testId("d")));
    });

    it("reads a last slice at once when all has come, without waiting for a background task", async () => {
      const { store, arriving } = await readingIntoEmptyView();
      arriving.send(`[${written(a)},`);
      arriving.send(`${written(b)}]`);
      expect(viewState(store).ids).toEqual([a]);
      arriving.end();
      await savesSettled();
      expect(viewState(store)).toEqual(openWith(a, b));
    });

    it("cuts a long piece into slices that are read a task each", async () => {
      const { store, arriving } = await readingTwo();
      const later = Array.from({ length: 12000 }, (_, at) => testId("c", at));
      const many = later.map((id) => written(id)).join(",");
      expect(many.length).toBeGreaterThan(2 * (1 << 18));
      arriving.send(many + "]");
      arriving.end();
      const seen: number[] = [];
      while (background.length > 0) {
        background.shift()!();
        seen.push(viewState(store).ids.length);
      }
      await savesSettled();
      // Each task adds some of the records; none reads all of the long piece.
      const added = seen.map((count, at) => count - (at === 0 ? 1 : seen[at - 1]));
      expect(added.length).toBeGreaterThan(3);
      expect(added.every((count) => count > 0 && count < later.length)).toBe(true);
      expect(viewState(store)).toEqual(openWith(a, b, ...later));
    });

    it("shows the first rows of a long first piece after reading only its start", async () => {
      const { store, arriving } = await readingIntoEmptyView();
      const ids = Array.from({ length: 4000 }, (_, at) => testId("c", at));
      const text = "[" + ids.map((id) => written(id)).join(",") + "]";
      expect(text.length).toBeGreaterThan(1 << 18);
      arriving.send(text);
      // The first frame waits for what is read before it: a short start of the text.
      const shown = viewState(store).ids.length;
      expect(shown).toBeGreaterThan(0);
      expect(shown * written(ids[0]).length).toBeLessThanOrEqual(1 << 15);
      arriving.end();
      while (background.length > 0) background.shift()!();
      await savesSettled();
      expect(viewState(store)).toEqual(openWith(...ids));
    });

    it("drops what it holds back when the text stops coming", async () => {
      const { store, arriving } = await readingTwo();
      arriving.fail(new Error("the request was refused"));
      await savesSettled();
      for (const task of background.splice(0)) task();
      expect(viewState(store)).toEqual({ loadingFile: null, currentFile: null, context: "dialog", ids: [] });
      expect(store.file.openFailure?.reason).toContain("the request was refused");
    });
  });
});
