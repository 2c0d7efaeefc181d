// Real key presses (DevTools Input.dispatchKeyEvent, through puppeteer's keyboard) in the
// program's window reach the keyboard bindings and run their commands on the interface's store.
import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { ensureDisplay, launch, waitFor, xWindowState } from "./harness.mjs";

let app;
let store;

// Until a document can be opened from the interface, the test reaches the root store through
// the value of the store provider in React's tree and loads a small document itself, as the
// document loader does: in one "file" transaction that also sets the current file.
function findStore() {
  const root = document.getElementById("root");
  const key = Object.keys(root).find((name) => name.startsWith("__reactContainer$"));
  const pending = key ? [root[key].stateNode.current] : [];
  while (pending.length > 0) {
    const fiber = pending.pop();
    const value = fiber.memoizedProps?.value;
    if (value && typeof value === "object" && "pool" in value && "commands" in value) return value;
    if (fiber.sibling) pending.push(fiber.sibling);
    if (fiber.child) pending.push(fiber.child);
  }
  return null;
}

const id = (letter) => letter.repeat(24);

function openDocument(path) {
  return store.evaluate(
    (store, path, ids) => {
      store.transactions.transaction(
        () => {
          store.file.currentFile = path;
          ids.forEach((id, at) =>
            store.pool.addItem({ id, parent_id: "root", position: "a" + at, text: id.slice(0, 1) }),
          );
        },
        store.triggers.replacePool,
        "file",
      );
    },
    path,
    [id("a"), id("b"), id("c")],
  );
}

/** The root's children by text, the selection by text, the edited item's text, the undo steps. */
function documentState() {
  return store.evaluate((store) => {
    const text = (itemId) => store.pool.getItemById(itemId)?.text ?? itemId;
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
  app = await launch();
  // The window is shown by a mount effect that runs in the same pass as the one registering the
  // bindings, so once it is shown the keys are bound.
  const display = await ensureDisplay();
  await waitFor(() => xWindowState(display).viewable, { what: "the window to be shown" });
  store = await waitFor(
    async () => {
      const handle = await app.page.evaluateHandle(findStore);
      if (await handle.evaluate((found) => found !== null)) return handle;
      await handle.dispose();
      return null;
    },
    { what: "the interface's store" },
  );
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
    "Ctrl+N": false,
    "Ctrl+O": false,
    "Ctrl+W": false,
  });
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
  await openDocument(join(app.home, "keys.tvl"));
  await store.evaluate((store, first) => {
    store.ui.selectedItem(first);
    store.ui.openFolder(first);
  }, id("a"));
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
});
