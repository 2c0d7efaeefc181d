// Real key presses (DevTools Input.dispatchKeyEvent, through puppeteer's keyboard) in the
// program's window reach the keyboard bindings and run their commands on the interface's store,
// and on a document file opened as the user opens one.
import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  attachTestHarness,
  ensureDisplay,
  launch,
  makeHome,
  testBuildPath,
  waitFor,
  xWindowState,
} from "./harness.mjs";
import { itemId, openDocument, readDocument, waitForCaret, writeDocument } from "./document-window.mjs";

const home = makeHome();
const documentPath = join(home, "keys.tvl");
const enteredPath = join(home, "entered.tvl");
const emptyPath = join(home, "empty.tvl");

let app;
let store;

/** The root's children by text, the selection by text, the edited item's text, the undo steps. */
function documentState() {
  return store.evaluate((store) => {
    const text = (id) => store.pool.getItemById(id)?.text ?? id;
    return {
      rows: store.pool.getItemsByParentId("root").map((item) => item.text),
      selection: store.ui.selection.map(text),
      editing: store.ui.editingItemId === null ? null : text(store.ui.editingItemId),
      undoSteps: store.transactions.undoStack.length,
    };
  });
}

/** Presses a key (a physical code), modifiers held, and answers whether its default action was cancelled. */
async function press(code, ...modifiers) {
  const { page } = app;
  await page.evaluate((code) => {
    window.__lastKeyDown = null;
    // On the window, so it runs after the document's listeners; modifiers' own key-downs pass.
    const record = (event) => {
      if (event.code !== code) return;
      window.__lastKeyDown = event.defaultPrevented;
      window.removeEventListener("keydown", record);
    };
    window.addEventListener("keydown", record);
  }, code);
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  await page.keyboard.press(code);
  for (const modifier of modifiers.reverse()) await page.keyboard.up(modifier);
  return page.evaluate(() => window.__lastKeyDown);
}

before(async () => {
  writeDocument(documentPath, [
    ["a", "root"],
    ["b", "root"],
    ["c", "root"],
  ]);
  app = await launch({ home, program: testBuildPath });
  const display = await ensureDisplay();
  await waitFor(() => xWindowState(display).viewable, { what: "the window to be shown" });
  // The harness is handed the store as the interface starts, before its views are mounted and
  // the keys bound; the version label appears once they are.
  await attachTestHarness(app.page);
  await app.page.waitForFunction(() => document.body.innerText.includes("Tavelin v"));
  store = await app.page.evaluateHandle(() => window.__TAVELIN_TEST__.store);
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

test("without a document, bound keys are taken and unbound ones are not, and nothing runs", async () => {
  const pressed = {
    "Ctrl+Z": await press("KeyZ", "Control"),
    "Ctrl+D": await press("KeyD", "Control"),
    "Ctrl+P": await press("KeyP", "Control"),
    F1: await press("F1"),
    F2: await press("F2"),
    ArrowDown: await press("ArrowDown"),
    "Ctrl+Shift+Z": await press("KeyZ", "Control", "Shift"),
    "Ctrl+N": await press("KeyN", "Control"),
    "Ctrl+O": await press("KeyO", "Control"),
    "Ctrl+W": await press("KeyW", "Control"),
  };
  assert.deepEqual(pressed, {
    "Ctrl+Z": true,
    "Ctrl+D": true,
    "Ctrl+P": true,
    F1: true,
    F2: false,
    ArrowDown: false,
    "Ctrl+Shift+Z": false,
    // The file keys are bound, and run only with a row selected.
    "Ctrl+N": true,
    "Ctrl+O": true,
    "Ctrl+W": true,
  });
  assert.equal(await store.evaluate((store) => store.file.currentFile), null);
  assert.deepEqual(await documentState(), { rows: [], selection: [], editing: null, undoSteps: 0 });
  assert.equal(await store.evaluate((store) => store.ui.showHelp), false);
});

test("in a text field only the bindings meant for editing take the key", async () => {
  await app.page.evaluate(() => {
    const field = document.body.appendChild(document.createElement("input"));
    field.id = "probe-field";
    field.focus();
  });
  const pressed = { "Ctrl+Z": await press("KeyZ", "Control"), "Ctrl+D": await press("KeyD", "Control") };
  await app.page.evaluate(() => document.getElementById("probe-field").remove());
  assert.deepEqual(pressed, { "Ctrl+Z": false, "Ctrl+D": true });
});

test("with a document open, the arrow moves the selection and Insert creates an item below it", async () => {
  await openDocument(app.page, documentPath);
  await store.evaluate((store, first) => {
    store.ui.selectedItem(first);
    store.ui.openFolder(first);
  }, itemId("a"));
  await press("ArrowDown");
  assert.deepEqual(await documentState(), {
    rows: ["a", "b", "c"],
    selection: ["b"],
    editing: null,
    undoSteps: 0,
  });
  await press("Insert");
  // The new item is selected and edited once the creation has been committed.
  const created = await waitFor(
    async () => {
      const state = await documentState();
      return state.editing !== null && state;
    },
    { what: "the new item to be edited" },
  );
  assert.deepEqual(created, { rows: ["a", "b", "", "c"], selection: [""], editing: "", undoSteps: 1 });
  // The creation's commit saved the document: the new item sits between b and c.
  await waitFor(() => readDocument(documentPath).length === 4, { what: "the new item on disk" });
  const [, b, c, added] = readDocument(documentPath);
  assert.deepEqual([added.text, added.parent_id], ["", "root"]);
  assert.ok(b.position < added.position && added.position < c.position, added.position);
});

test("a document just opened: Down, Enter, typing and Escape change its first row's text in the file", async () => {
  writeDocument(enteredPath, [
    ["first", "root"],
    ["second", "root"],
  ]);
  // The test before leaves an item edited; a document opens only outside editing.
  await press("Escape");
  await waitFor(async () => (await documentState()).editing === null, { what: "the editing to end" });
  await openDocument(app.page, enteredPath);
  assert.deepEqual((await documentState()).selection, []);
  await press("ArrowDown");
  assert.deepEqual((await documentState()).selection, ["first"]);
  await press("Enter");
  await waitForCaret(app.page, "first");
  await app.page.keyboard.type(" row");
  await press("Escape");
  await waitFor(() => readDocument(enteredPath)[0].text === "first row", { what: "the new text on disk" });
  assert.deepEqual(
    readDocument(enteredPath).map((record) => record.text),
    ["first row", "second"],
  );
  // Ctrl+A selects the rows, not the page's text.
  assert.equal(await press("KeyA", "Control"), true);
  assert.deepEqual((await documentState()).selection, ["first row", "second"]);
  assert.equal(await app.page.evaluate(() => document.getSelection().toString()), "");
});

test("an empty document just opened: Insert, typing and Escape make its one item in the file", async () => {
  writeFileSync(emptyPath, "[]");
  await app.page.evaluate((path) => {
    const { store, commandMap, OpenFileCommand } = window.__TAVELIN_TEST__;
    store.commands.executeCommand(new OpenFileCommand(commandMap.OpenRecentFileWithCli, { path }));
  }, emptyPath);
  await waitFor(
    () =>
      app.page.evaluate(
        (path) =>
          window.__TAVELIN_TEST__.store.file.currentFile === path &&
          document.querySelector(".column-empty") !== null,
        emptyPath,
      ),
    { what: "the empty document to be open" },
  );
  await press("Insert");
  await waitForCaret(app.page, "");
  await app.page.keyboard.type("the first");
  await press("Escape");
  await waitFor(() => readDocument(emptyPath)[0]?.text === "the first", { what: "the item on disk" });
  assert.deepEqual(
    readDocument(emptyPath).map((record) => [record.text, record.parent_id]),
    [["the first", "root"]],
  );
});
