import { runInAction } from "mobx";
import type { RootStore } from "../shell/root-store";
import { commandMap } from "../core/commands/trigger-table";
import { addItems, createStore, documentPath, settle, testId } from "../core/testing/store";
import { CloseCurrentFileCommand, NewFileCommand, OpenFileCommand } from "./file-commands";
import type { FakeHost } from "./testing/fake-host";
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
const otherPath = "/home/me/lists/work.tvl";
const documentOf = (...records: object[]) => JSON.stringify(records);

let host: FakeHost;
let errors: unknown[][];

beforeEach(() => ({ host, errors } = quietFakeHost()));
afterEach(removeFakeHost);

const newFile = () => new NewFileCommand(commandMap.NewFileWithMouse);
const openFile = (path?: string) =>
  new OpenFileCommand(path ? commandMap.OpenRecentFileWithCli : commandMap.OpenFileWithMouse, { path });
const closeFile = () => new CloseCurrentFileCommand(commandMap.CloseCurrentFileWithMouse);

function closedState(store: RootStore) {
  return {
    currentFile: store.file.currentFile,
    lastUpdateDate: store.file.lastUpdateDate,
    items: store.pool.items.length,
    undo: store.transactions.undoStack.length,
    redo: store.transactions.redoStack.length,
  };
}

const closed = { currentFile: null, lastUpdateDate: null, items: 0, undo: 0, redo: 0 };

describe("new, open and close", () => {
  it('New writes "[]" to the chosen path atomically, over an existing file, and opens it', async () => {
    const store = await storeWithDocument(host);
    host.files.set(listPath, documentOf(record(b)));
    host.dialogAnswers.push(listPath);
    await run(store, newFile());
    expect(host.files.get(listPath)).toBe("[]");
    expect(host.callsOf("plugin:dialog|save")[0].args).toEqual({
      filters: [{ name: "Tavelin files", extensions: ["tvl"] }],
    });
    expect(host.callsOf("atomic_write").map((call) => call.args)).toEqual([
      { filePath: listPath, content: "[]" },
    ]);
    expect(host.callsOf("plugin:fs|write_text_file")).toHaveLength(0);
    expect(closedState(store)).toEqual({ ...closed, currentFile: listPath });
    expect([store.ui.selection.length, store.ui.path.length]).toEqual([0, 0]);
    expect(store.configuration.recentFiles).toEqual([listPath]);
  });

  it("opens a document without writing to it; the first edit saves it and stamps the time", async () => {
    const store = createStore({ open: false });
    host.files.set(listPath, documentOf(record(a), record(b, a)));
    await run(store, openFile(listPath));
    expect(closedState(store)).toEqual({ ...closed, currentFile: listPath, items: 2 });
    expect(store.pool.getItemsByParentId(a).map((item) => item.id)).toEqual([b]);
    await savesSettled();
    expect(host.callsOf("atomic_write")).toHaveLength(0);
    expect(host.files.get(listPath)).toBe(documentOf(record(a), record(b, a)));
    expect(store.configuration.recentFiles).toEqual([listPath]);

    store.transactions.transaction(
      () => store.pool.getItemById(a)!.updateText("Groceries"),
      commandMap.ExitEditWithKeyboard,
    );
    await savesSettled();
    expect(host.files.get(listPath)).toBe(store.pool.poolToJSON());
    // The records went to the host as the document opened; the edit sent only its item.
    expect(host.callsOf("save_document_changes").at(-1)!.args).toMatchObject({ reset: false, write: true });
    expect(store.file.lastUpdateDate).toBeInstanceOf(Date);
  });

  it("opens from the open dialog when no path is given, and an empty document as such", async () => {
    const store = createStore({ open: false });
    host.files.set(listPath, "[]");
    host.dialogAnswers.push(listPath);
    await run(store, openFile());
    expect(host.callsOf("plugin:dialog|open")[0].args).toEqual({
      filters: [{ name: "Tavelin files", extensions: ["tvl"] }],
      multiple: false,
      directory: false,
    });
    expect(closedState(store)).toEqual({ ...closed, currentFile: listPath });
  });

  it.each([
    ["New", newFile, "plugin:dialog|save"],
    ["Open", () => openFile(), "plugin:dialog|open"],
  ])("cancelling the dialog of %s leaves the open document as it was", async (_, make, dialog) => {
    const store = await storeWithDocument(host);
    const before = {
      ...closedState(store),
      selection: store.ui.selection.slice(),
      text: store.pool.poolToJSON(),
    };
    host.hold(dialog);
    store.commands.executeCommand(make());
    await vi.waitFor(() => expect(host.pending(dialog)).toBe(1), { timeout: 2000, interval: 1 });
    // While the dialog is up the document is still the open one.
    const state = () => ({
      ...closedState(store),
      selection: store.ui.selection.slice(),
      text: store.pool.poolToJSON(),
    });
    expect(state()).toEqual(before);
    host.dialogAnswers.push(null);
    host.release(dialog);
    await savesSettled();
    const after = {
      ...closedState(store),
      selection: store.ui.selection.slice(),
      text: store.pool.poolToJSON(),
    };
    expect(after).toEqual(before);
    expect(store.configuration.recentFiles).toEqual([]);
    expect(host.calls.filter((call) => call.name !== dialog)).toEqual([]);
  });

  it.each([
    ["New", newFile, "plugin:dialog|save"],
    ["Open", () => openFile(), "plugin:dialog|open"],
  ])(
    "%s from its dialog replaces the open document once its last save has ended",
    async (_, make, dialog) => {
      const store = createStore({ open: false });
      host.files.set(listPath, documentOf(record(a)));
      host.files.set(otherPath, documentOf(record(b)));
      await run(store, openFile(listPath));
      await savesSettled();
      host.hold("save_document_changes");
      store.transactions.transaction(
        () => store.pool.getItemById(a)!.updateText("kept"),
        commandMap.ExitEditWithKeyboard,
      );
      host.dialogAnswers.push(otherPath);
      store.commands.executeCommand(make());
      await vi.waitFor(() => expect(host.pending("save_document_changes")).toBe(1), {
        timeout: 2000,
        interval: 1,
      });
      expect(host.callsOf(dialog)).toHaveLength(1);
      // The edit's save is in flight: the other document is not read or written before it ends.
      await savesSettled();
      expect(host.callsOf("open_document_text").map((call) => call.args.path)).toEqual([listPath]);
      expect(host.callsOf("atomic_write")).toHaveLength(0);
      host.unhold("save_document_changes");
      host.release("save_document_changes");
      await vi.waitFor(() => expect(store.file.currentFile).toBe(otherPath), { timeout: 2000, interval: 1 });
      expect(JSON.parse(host.files.get(listPath)!)[0].text).toBe("kept");
    },
  );

  it.each([
    ["a missing file", undefined, "failed to read " + listPath + ": No such file or directory"],
    ["a 0-byte file", "", "Unexpected end of JSON input"],
    ["text that is not JSON", "not json", "This is not a document: expected a list at the top"],
    [
      "a record that breaks the rules",
      documentOf({ ...record(a), text: null }),
      'This is not a document: record 1, field "text": Expected string',
    ],
    ["two items with one id", documentOf(record(a), record(b), record(a)), "two items with the id " + a],
    ["parent links in a loop", documentOf(record(a, b), record(b, a)), "the item " + a + " form a loop"],
  ])("refuses %s: the open document stays as it was, and the reason is kept", async (_, text, error) => {
    const store = await storeWithDocument(host);
    const before = { ...closedState(store), selection: store.ui.selection.slice() };
    if (text !== undefined) host.files.set(listPath, text);
    await run(store, openFile(listPath));
    expect({ ...closedState(store), selection: store.ui.selection.slice() }).toEqual(before);
    expect(store.configuration.recentFiles).toEqual([]);
    expect(host.files.get(listPath)).toBe(text);
    expect(store.file.openFailure?.path).toBe(listPath);
    expect(store.file.openFailure?.reason).toContain(error);
    expect(errors).toHaveLength(1);
    expect(errors[0][0]).toBe("Error during command execution:");
    expect(String(errors[0][1] instanceof Error ? errors[0][1].message : errors[0][1])).toContain(error);

    // Edits still go to the document that stayed open, and the next good open clears the reason.
    addItems(store, record(testId("c")));
    await settle();
    expect(
      host
        .callsOf("save_document_changes")
        .filter((call) => call.args.write)
        .map((call) => call.args.filePath),
    ).toEqual([documentPath]);
    host.files.set(otherPath, "[]");
    await run(store, openFile(otherPath));
    expect([store.file.currentFile, store.file.openFailure]).toEqual([otherPath, null]);
  });

  it("closes the document: no file, an empty pool, nothing to undo or redo, and nothing saved", async () => {
    const store = await storeWithDocument(host);
    await run(store, closeFile());
    expect(closedState(store)).toEqual(closed);
    expect(host.callsOf("atomic_write")).toHaveLength(0);
    expect(closeFile().canExecute(store)).toBe(false);
  });

  it.each([
    ["none", true, (store: RootStore) => runInAction(() => store.ui.selection.clear())],
    ["selection", true, () => {}],
    ["dialog", true, (store: RootStore) => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: [a] })],
    ["edition", false, (store: RootStore) => store.ui.setEditingItemId(a)],
    [
      "contextmenu",
      false,
      (store: RootStore) =>
        runInAction(
          () => (store.ui.contextMenu = { isOpen: true, columnId: "root", itemId: null, x: 0, y: 0 }),
        ),
    ],
  ])("New and Open in the context %s are allowed: %s", async (context, allowed, enter) => {
    const store = await storeWithDocument(host);
    enter(store);
    expect(store.ui.context).toBe(context);
    expect([newFile().canExecute(store), openFile(listPath).canExecute(store)]).toEqual([allowed, allowed]);
    host.files.set(listPath, "[]");
    await run(store, openFile(listPath));
    expect(store.file.currentFile).toBe(allowed ? listPath : documentPath);
  });

  it("carries out open requests one after another, in arrival order", async () => {
    const store = createStore({ open: false });
    host.files.set(listPath, documentOf(record(a)));
    host.files.set(otherPath, documentOf(record(b)));
    host.hold("open_document_text");
    store.commands.executeCommand(openFile(listPath));
    store.commands.executeCommand(openFile(otherPath));
    await settle();
    // The second starts only once the first has ended.
    expect(host.pending("open_document_text")).toBe(1);
    host.release("open_document_text");
    await settle();
    expect(store.configuration.recentFiles).toEqual([listPath]);
    expect(host.pending("open_document_text")).toBe(1);
    host.release("open_document_text");
    await settle();
    expect(store.file.currentFile).toBe(otherPath);
    expect(store.pool.items.map((item) => item.id)).toEqual([b]);
    expect(store.configuration.recentFiles).toEqual([otherPath, listPath]);
    expect(errors).toEqual([]);
  });

  it("waits for a transaction that is still open before emptying the pool", async () => {
    const store = await storeWithDocument(host);
    let finishEdit!: () => void;
    void store.transactions.transactionAsync(async () => {
      await new Promise<void>((resolve) => (finishEdit = resolve));
      store.pool.getItemById(a)!.updateText("late");
    }, commandMap.PasteWithKeyboard);
    host.files.set(listPath, documentOf(record(b)));
    await run(store, openFile(listPath));
    expect(store.file.currentFile).toBe(documentPath);
    finishEdit();
    await settle();
    await settle();
    expect(closedState(store)).toEqual({ ...closed, currentFile: listPath, items: 1 });
    expect(store.pool.items[0].id).toBe(b);
  });
});

describe("saving after commits", () => {
  const save = "save_document_changes";

  it("keeps one save in flight per document; the newest waiting changes are the next written", async () => {
    const store = createStore();
    host.hold(save);
    const [item] = addItems(store, record(a));
    await savesSettled();
    for (const text of ["one", "two", "three"]) {
      store.transactions.transaction(() => item.updateText(text), commandMap.ExitEditWithKeyboard);
      await savesSettled();
    }
    expect(host.callsOf(save)).toHaveLength(1);
    host.release(save);
    await savesSettled();
    // "one" and "two" were overtaken by "three" while the first write ran.
    expect(host.callsOf(save)).toHaveLength(2);
    host.release(save);
    await savesSettled();
    expect(JSON.parse(host.files.get(documentPath)!)[0].text).toBe("three");
    expect(host.files.get(documentPath)).toBe(store.pool.poolToJSON());
  });

  it("a failed save is logged and not retried; the changes waiting behind it are still written", async () => {
    const store = createStore();
    host.hold(save);
    const [item] = addItems(store, record(a));
    await savesSettled();
    store.transactions.transaction(() => item.updateText("later"), commandMap.ExitEditWithKeyboard);
    await savesSettled();
    host.refuse(save, "No space left on device (os error 28)");
    await savesSettled();
    expect(store.file.lastUpdateDate).toBeNull();
    expect(errors.map((args) => args[0])).toEqual([
      "execute: failed to save file " + documentPath + ": No space left on device (os error 28)",
      "Error during command execution:",
    ]);
    host.release(save);
    await savesSettled();
    expect(host.callsOf(save)).toHaveLength(2);
    expect(JSON.parse(host.files.get(documentPath)!)[0].text).toBe("later");
    expect(store.file.lastUpdateDate).toBeInstanceOf(Date);
  });

  it("undo and redo save too", async () => {
    const store = createStore();
    const texts: string[] = [];
    const written = async () => {
      await savesSettled();
      texts.push(JSON.parse(host.files.get(documentPath)!)[0].text);
    };
    const [item] = addItems(store, record(a));
    await written();
    store.transactions.transaction(() => item.updateText("edited"), commandMap.ExitEditWithKeyboard);
    await written();
    store.transactions.undo();
    await written();
    store.transactions.redo();
    await written();
    expect(texts).toEqual(["", "edited", "", "edited"]);
  });

  it("a save that ends after another document was opened leaves that one's save time alone", async () => {
    const store = createStore();
    host.hold(save);
    addItems(store, record(a));
    await savesSettled();
    host.files.set(listPath, documentOf(record(b)));
    await run(store, openFile(listPath));
    expect(store.file.currentFile).toBe(listPath);
    host.release(save);
    await savesSettled();
    expect(host.files.get(documentPath)).toContain(a);
    expect(store.file.lastUpdateDate).toBeNull();
  });
});

/** A document text that arrives as the test hands it over. */
