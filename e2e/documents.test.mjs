// Documents in the real window: new, open, edit, undo, redo and close, with the file on disk
// checked after every step. The test build answers the file dialogs from a list.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import {
  existsSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  renameSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { join } from "node:path";
import { attachTestHarness, launch, logDir, makeHome, testBuildPath, waitFor } from "./harness.mjs";

const home = makeHome();
const lists = join(home, "lists");
const newPath = join(lists, "new.tvl");
const cliPath = join(lists, "from the command line.tvl");
const dialogPath = join(lists, "chosen.tvl");
const brokenPath = join(lists, "broken.tvl");
const missingPath = join(lists, "missing.tvl");
const latin1Path = join(lists, "latin1.tvl");
const cutPath = join(lists, "cut.tvl");
const answers = join(home, "dialog-answers.txt");

const cliItem = "cliitem00000000000000001";
const addedItem = "e2eitem00000000000000001";
// Written by hand: a byte order mark, line breaks, keys out of order, a date with an offset
// and further keys, some of them integer-like.
const cliDocument =
  "\ufeff[\r\n  {\r\n" +
  `    "position": "a0",\n    "id": "${cliItem}",\n    "parent_id": "root",\n` +
  '    "text": "Groceries ✓",\n    "createdAt": "2025-03-01T14:05:07+02:00",\n' +
  '    "colour": "#ff0000",\n    "10": {"b": 1, "a": 2},\n    "2": "two"\n  }\n]\n';
const cliRecordAsSaved =
  `{"id":"${cliItem}","parent_id":"root","position":"a0","text":"Groceries ✓","finished":false,` +
  '"finishedAt":null,"trashed":false,"trashedAt":null,"createdAt":"2025-03-01T12:05:07.000Z",' +
  '"updatedAt":null,"colour":"#ff0000","10":{"b":1,"a":2},"2":"two"}';
const brokenDocument = JSON.stringify([
  { id: cliItem, parent_id: "root", position: "a0" },
  { id: cliItem, parent_id: "root", position: "a1" },
]);

let app;
const consoleLines = [];

before(async () => {
  mkdirSync(lists, { recursive: true });
  writeFileSync(cliPath, cliDocument);
  writeFileSync(
    dialogPath,
    JSON.stringify([{ id: addedItem, parent_id: "root", position: "a0", text: "Chosen" }]),
  );
  writeFileSync(brokenPath, brokenDocument);
  writeFileSync(
    latin1Path,
    Buffer.concat([
      Buffer.from(`[{"id":"${"f".repeat(24)}","parent_id":"root","position":"a0","text":"caf`),
      Buffer.from([0xff]),
      Buffer.from('"}]'),
    ]),
  );
  writeFileSync(cutPath, '[{"id": "a",');
  // New, then the open dialog, then a cancelled Open and a cancelled New.
  writeFileSync(answers, [newPath, dialogPath, "", ""].join("\n") + "\n");
  app = await launch({
    home,
    program: testBuildPath,
    args: [cliPath],
    env: { TAVELIN_TEST_DIALOG_ANSWERS: answers },
  });
  app.page.on("console", (message) => consoleLines.push(message.text()));
  await attachTestHarness(app.page);
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

const rows = {
  NewFileCommand: () => "NewFileWithMouse",
  OpenFileCommand: (params) => (params?.path ? "OpenRecentFileWithCli" : "OpenFileWithMouse"),
  CloseCurrentFileCommand: () => "CloseCurrentFileWithMouse",
};

function execute(command, params) {
  return app.page.evaluate(
    (command, row, params) => {
      const harness = window.__TAVELIN_TEST__;
      harness.store.commands.executeCommand(new harness[command](harness.commandMap[row], params));
    },
    command,
    rows[command](params),
    params,
  );
}

/** Adds an item in one committed transaction, as the create command would. */
function addItem(record) {
  return app.page.evaluate((record) => {
    const { store, commandMap } = window.__TAVELIN_TEST__;
    store.transactions.transaction(() => store.pool.addItem(record), commandMap.CreateItemWithKeyboard);
  }, record);
}

/** Changes an item's text in one committed transaction, as leaving the edit would. */
function updateText(id, text) {
  return app.page.evaluate(
    (id, text) => {
      const { store, commandMap } = window.__TAVELIN_TEST__;
      store.transactions.transaction(
        () => store.pool.getItemById(id).updateText(text),
        commandMap.ExitEditWithKeyboard,
      );
    },
    id,
    text,
  );
}

function pageState() {
  return app.page.evaluate(() => {
    const { store } = window.__TAVELIN_TEST__;
    return {
      currentFile: store.file.currentFile,
      saved: store.file.lastUpdateDate !== null,
      items: store.pool.items.length,
      text: store.pool.poolToJSON(),
      undo: store.transactions.undoStack.length,
      redo: store.transactions.redoStack.length,
    };
  });
}

const read = (path) => readFileSync(path, "utf8");

/** Waits until the file holds what the page's pool writes. */
async function fileFollowsPool(path) {
  await waitFor(
    async () => {
      const { text } = await pageState();
      return read(path) === text;
    },
    { what: `${path} to hold the pool's text` },
  );
  return read(path);
}

test("New asks where to save, writes [] there and opens the document", async () => {
  await execute("NewFileCommand");
  await waitFor(async () => (await pageState()).currentFile === newPath, { what: "the new document" });
  assert.equal(read(newPath), "[]");
  assert.deepEqual(await pageState(), {
    currentFile: newPath,
    saved: false,
    items: 0,
    text: "[]",
    undo: 0,
    redo: 0,
  });
});

test("every commit saves: an edit, a second edit, its undo and its redo change the file", async () => {
  await addItem({ id: addedItem, parent_id: "root", position: "a0", text: "Milk" });
  const added = await fileFollowsPool(newPath);
  assert.equal(JSON.parse(added)[0].text, "Milk");
  await updateText(addedItem, "Milk and honey");
  const edited = await fileFollowsPool(newPath);
  assert.equal(JSON.parse(edited)[0].text, "Milk and honey");

  await app.page.evaluate(() => window.__TAVELIN_TEST__.store.transactions.undo());
  assert.equal(JSON.parse(await fileFollowsPool(newPath))[0].text, "Milk");
  await app.page.evaluate(() => window.__TAVELIN_TEST__.store.transactions.redo());
  assert.equal(await fileFollowsPool(newPath), edited);

  await waitFor(async () => (await pageState()).saved, { what: "the time of the last save" });
  assert.deepEqual(readdirSync(lists).sort(), [
    "broken.tvl",
    "chosen.tvl",
    "cut.tvl",
    "from the command line.tvl",
    "latin1.tvl",
    "new.tvl",
  ]);
  const log = read(join(logDir(home), "Tavelin.log"));
  assert.match(
    log,
    /\[tavelin_lib::commands::file_operations\]\[INFO\] 🎉 ATOMIC_WRITE - Atomic write completed/,
  );
});

test("the document named on the command line opens unwritten; the next commit rewrites it compact", async () => {
  const before = statSync(cliPath).mtimeMs;
  await execute("OpenFileCommand", { path: cliPath });
  await waitFor(async () => (await pageState()).currentFile === cliPath, { what: "the opened document" });
  const opened = await pageState();
  assert.equal(opened.items, 1);
  assert.deepEqual([opened.undo, opened.redo, opened.saved], [0, 0, false]);
  assert.equal(read(cliPath), cliDocument);
  assert.equal(statSync(cliPath).mtimeMs, before);

  await addItem({ id: addedItem, parent_id: cliItem, position: "a0", text: "Eggs" });
  const saved = await fileFollowsPool(cliPath);
  assert.ok(saved.startsWith("[" + cliRecordAsSaved + ',{"id":"' + addedItem + '"'), saved);
  assert.ok(!saved.includes("\n") && !saved.startsWith("\ufeff"));
});

test("the open dialog opens the chosen document", async () => {
  await execute("OpenFileCommand", {});
  await waitFor(async () => (await pageState()).currentFile === dialogPath, { what: "the chosen document" });
  assert.equal((await pageState()).items, 1);
});

// Each refusal leaves the open document and the file as they were, and names the path and the reason.
const refusals = [
  { what: "a duplicate id", path: brokenPath, reason: "two items with the id " + cliItem },
  {
    what: "a missing file",
    path: missingPath,
    reason: "failed to read " + missingPath + ": No such file or directory",
  },
  { what: "broken JSON", path: cutPath, reason: "Unexpected end of JSON input" },
];
for (const { what, path, reason } of refusals) {
  test(`a document with ${what} is refused with the reason in the window; the open one stays`, async () => {
    await execute("OpenFileCommand", { path: dialogPath });
    await waitFor(async () => (await pageState()).currentFile === dialogPath, { what: "the document" });
    // Closed through their buttons: nodes taken out behind React's back break its next update.
    await waitFor(
      () =>
        app.page.evaluate(() => {
          const alerts = document.querySelectorAll(".toast[role=alert]");
          alerts.forEach((toast) => toast.querySelector(".toast-close").click());
          return alerts.length === 0;
        }),
      { what: "no toast left" },
    );
    const before = existsSync(path) ? readFileSync(path) : null;
    consoleLines.length = 0;
    await execute("OpenFileCommand", { path });
    await waitFor(() => consoleLines.some((line) => line.includes(reason)), {
      what: "the refusal in the console",
    });
    const state = await pageState();
    assert.deepEqual([state.currentFile, state.items], [dialogPath, 1]);
    const toasts = await waitFor(
      async () => {
        const shown = await app.page.evaluate(() =>
          [...document.querySelectorAll(".toast[role=alert]")].map((toast) => toast.textContent),
        );
        return shown.length > 0 && shown;
      },
      { what: "the toast" },
    );
    assert.equal(toasts.length, 1);
    // The toast names the path once, though the host's reason names it too.
    const shown = reason.replace("failed to read " + path + ": ", "");
    assert.ok(
      toasts[0].startsWith("The document could not be openedCould not open " + path + ": "),
      toasts[0],
    );
    assert.ok(toasts[0].includes(shown), toasts[0]);
    assert.equal(toasts[0].split(path).length, 2, toasts[0]);
    assert.ok(await app.page.evaluate(() => document.querySelector(".columns-container .item") !== null));
    assert.deepEqual(existsSync(path) ? readFileSync(path) : null, before);
  });
}

test("a document with a byte that is not UTF-8 opens with U+FFFD in its place, and a toast says so", async () => {
  const before = readFileSync(latin1Path);
  await execute("OpenFileCommand", { path: latin1Path });
  await waitFor(async () => (await pageState()).currentFile === latin1Path, { what: "the document" });
  assert.deepEqual(
    JSON.parse((await pageState()).text).map((record) => record.text),
    ["caf\ufffd"],
  );
  const notices = await waitFor(
    async () => {
      const shown = await app.page.evaluate(() =>
        [...document.querySelectorAll(".toast[role=status]")].map((toast) => toast.textContent),
      );
      return shown.length > 0 && shown;
    },
    { what: "the toast" },
  );
  assert.deepEqual(notices, [
    "Some of the document could not be read" +
      latin1Path +
      " held bytes that are not UTF-8 text; they show as \ufffd, and the next save writes that in their place.",
  ]);
  // Opening writes nothing.
  assert.deepEqual(readFileSync(latin1Path), before);
  // Another document takes the notice away.
  await execute("OpenFileCommand", { path: dialogPath });
  await waitFor(
    () => app.page.evaluate(() => document.querySelectorAll(".toast[role=status]").length === 0),
    { what: "the notice to go" },
  );
});

test("the address of a document's text serves it once, to the page", async () => {
  const servedPath = join(home, "served.tvl");
  writeFileSync(servedPath, cliDocument);
  const fetches = await app.page.evaluate(async (path) => {
    const address = await window.__TAVELIN__.invoke("open_document_text", { path });
    // The web view lets only XMLHttpRequest reach the program's own scheme.
    const fetchText = (url) =>
      new Promise((resolve) => {
        const request = new XMLHttpRequest();
        request.open("GET", url);
        request.onload = () =>
          resolve(request.getResponseHeader("Content-Type") + " " + request.responseText);
        request.onerror = () => resolve("refused");
        request.send();
      });
    const guessed = await fetchText(address.slice(0, -1) + (address.endsWith("0") ? "1" : "0"));
    const first = await fetchText(address);
    return { address, guessed, first, again: await fetchText(address) };
  }, servedPath);
  assert.match(fetches.address, /^\/document-text\/[0-9a-f]{32}$/);
  assert.equal(fetches.guessed, "refused");
  // The file's bytes as they are; decoding them leaves out the byte order mark.
  assert.equal(fetches.first, "application/json; charset=utf-8 " + cliDocument.slice(1));
  assert.equal(fetches.again, "refused");
});

test("Ctrl+O and Ctrl+N with their dialogs cancelled leave the open document open and its file untouched", async () => {
  // It may be open already: it is read anew once its first item is another object.
  await app.page.evaluate(() => (window.__firstItem = window.__TAVELIN_TEST__.store.pool.items[0]));
  await execute("OpenFileCommand", { path: dialogPath });
  await waitFor(
    () =>
      app.page.evaluate((path) => {
        const { store } = window.__TAVELIN_TEST__;
        return store.file.currentFile === path && store.pool.items[0] !== window.__firstItem;
      }, dialogPath),
    { what: "the document read anew" },
  );
  const before = {
    state: await pageState(),
    bytes: readFileSync(dialogPath),
    mtime: statSync(dialogPath).mtimeMs,
  };
  // The file keys run with a row selected.
  await app.page.keyboard.press("ArrowDown");
  await waitFor(() => app.page.evaluate(() => window.__TAVELIN_TEST__.store.ui.selection.length === 1), {
    what: "a row selected",
  });
  for (const key of ["KeyO", "KeyN"]) {
    await app.page.keyboard.down("Control");
    await app.page.keyboard.press(key);
    await app.page.keyboard.up("Control");
    // File requests run in the order they came: the refusal of a missing file comes after the
    // cancelled dialog, and leaves the open document as it is.
    consoleLines.length = 0;
    await execute("OpenFileCommand", { path: missingPath });
    await waitFor(() => consoleLines.some((line) => line.includes("No such file or directory")), {
      what: "the refusal after the cancelled dialog",
    });
    assert.deepEqual(await pageState(), before.state, key);
    assert.deepEqual(readFileSync(dialogPath), before.bytes);
    assert.equal(statSync(dialogPath).mtimeMs, before.mtime);
  }
});

test("Close empties the document and writes nothing", async () => {
  await execute("OpenFileCommand", { path: newPath });
  await waitFor(async () => (await pageState()).currentFile === newPath, { what: "the document" });
  const text = read(newPath);
  await execute("CloseCurrentFileCommand");
  const state = await pageState();
  assert.deepEqual([state.currentFile, state.items, state.undo, state.redo], [null, 0, 0, 0]);
  assert.equal(read(newPath), text);
});

test("another program's version renamed over the open document is never written over unseen; the user chooses", async () => {
  const conflictPath = join(lists, "shared.tvl");
  const first = "cnfitem00000000000000001";
  const added = "cnfitem00000000000000002";
  const ours = (text) => [{ id: first, parent_id: "root", position: "a0", text }];
  writeFileSync(conflictPath, JSON.stringify(ours("Milk")));
  await execute("OpenFileCommand", { path: conflictPath });
  await waitFor(async () => (await pageState()).currentFile === conflictPath, { what: "the document" });
  /** Another program writes its version beside the document and renames it into place. */
  const renameTheirsOver = (text) => {
    const theirs = JSON.stringify([
      ...ours(text),
      { id: added, parent_id: "root", position: "a1", text: "Added elsewhere" },
    ]);
    writeFileSync(conflictPath + ".sync", theirs);
    renameSync(conflictPath + ".sync", conflictPath);
    return theirs;
  };
  const notice = () => app.page.$(".changed-elsewhere");

  // Kept: the window's version goes over theirs under the same name.
  let theirs = renameTheirsOver("Milk");
  await updateText(first, "Milk and eggs");
  await waitFor(notice, { what: "the notice of the other version" });
  assert.equal(read(conflictPath), theirs);
  await app.page.click(".changed-elsewhere-keep");
  await waitFor(() => read(conflictPath) !== theirs, { what: "the window's version on disk" });
  assert.deepEqual(
    JSON.parse(read(conflictPath)).map((record) => record.text),
    ["Milk and eggs"],
  );
  await waitFor(async () => (await notice()) === null, { what: "the notice to go" });

  // Opened: their version, with the item it added, takes the window's place; nothing is written.
  theirs = renameTheirsOver("Milk and eggs");
  await updateText(first, "Bread");
  await waitFor(notice, { what: "the notice of the other version" });
  await app.page.click(".changed-elsewhere-open");
  await waitFor(async () => JSON.parse((await pageState()).text).some((record) => record.id === added), {
    what: "the other version in the window",
  });
  assert.equal(read(conflictPath), theirs);
  await waitFor(async () => (await notice()) === null, { what: "the notice to go" });
  // And the next edit saves over the version it read, keeping the added item.
  await updateText(first, "Butter");
  await waitFor(() => JSON.parse(read(conflictPath))[0].text === "Butter", { what: "the edit on disk" });
  assert.deepEqual(
    JSON.parse(read(conflictPath)).map((record) => record.id),
    [first, added],
  );
});

test("a cut, a delete and their undo give the file back as it was; a paste of plain lines takes nothing and says so", async () => {
  const datedPath = join(lists, "dated.tvl");
  const dated = (n, parent = "root") => ({
    id: "dateditem" + String(n).padStart(15, "0"),
    parent_id: parent,
    position: "a" + n,
    text: "Row " + n,
    finished: n === 2,
    finishedAt: n === 2 ? "2021-05-06T07:08:09.010Z" : null,
    trashed: false,
    trashedAt: null,
    createdAt: "2020-01-0" + (n + 1) + "T10:00:00.000Z",
    updatedAt: "2020-02-0" + (n + 1) + "T10:00:00.000Z",
  });
  const records = [dated(0), dated(1), dated(2), dated(3, dated(1).id)];
  writeFileSync(datedPath, JSON.stringify(records));
  await execute("OpenFileCommand", { path: datedPath });
  await waitFor(async () => (await pageState()).currentFile === datedPath, { what: "the document" });
  const original = read(datedPath);
  const keys = async (...presses) => {
    for (const press of presses) {
      const [modifier, key] = press.includes("+") ? press.split("+") : [null, press];
      if (modifier) await app.page.keyboard.down(modifier);
      await app.page.keyboard.press(key);
      if (modifier) await app.page.keyboard.up(modifier);
    }
  };
  // The second row, a folder: cut, then undone.
  await keys("ArrowDown", "ArrowDown");
  await waitFor(
    async () =>
      (await app.page.evaluate(() => window.__TAVELIN_TEST__.store.ui.selection[0])) === records[1].id,
    {
      what: "the second row selected",
    },
  );
  await keys("Control+KeyX");
  await waitFor(() => JSON.parse(read(datedPath)).length === 2, { what: "the cut on disk" });
  await keys("Control+KeyZ");
  await waitFor(() => read(datedPath) === original, {
    what: "the file as it was, after the undo of the cut",
  });
  // Deleted to the trash, then undone.
  await keys("Delete");
  await waitFor(() => read(datedPath) !== original, { what: "the delete on disk" });
  await keys("Control+KeyZ");
  await waitFor(() => read(datedPath) === original, {
    what: "the file as it was, after the undo of the delete",
  });

  // Plain lines: nothing is taken, the file stays as it is, and a toast tells why.
  await app.page.evaluate(() =>
    window.__TAVELIN__.invoke("plugin:clipboard-manager|write_text", { text: "Milk\nEggs\nBread" }),
  );
  const before = statSync(datedPath).mtimeMs;
  await keys("Control+KeyV");
  const notice = await waitFor(
    () =>
      app.page.evaluate(
        () =>
          [...document.querySelectorAll(".toast[role=status]")]
            .map((toast) => toast.textContent)
            .find((text) => text.startsWith("The clipboard text was not pasted")) ?? null,
      ),
    { what: "the toast of the paste" },
  );
  assert.equal(
    notice,
    'The clipboard text was not pasted3 lines are not check-list lines ("- [ ] text") and were left out.',
  );
  assert.equal(read(datedPath), original);
  assert.equal(statSync(datedPath).mtimeMs, before);
});
