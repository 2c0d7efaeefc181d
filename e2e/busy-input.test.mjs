// Input given with the real keyboard and mouse while a long change runs (a 40,000-line paste, its
// undo in slices, a large document still being read) is never lost: a text typed is in the file,
// a drop lands where it was released, a new item is never edited inside the trash, letters typed
// after a held Insert land in the new item, and an undo that brings back a selection in a column
// kept hidden shows its row.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { generateNKeysBetween } from "fractional-indexing";
import {
  attachTestHarness,
  invoke,
  launch,
  makeHome,
  testBuildPath,
  waitFor,
  waitForEqual,
} from "./harness.mjs";
import {
  clickRow,
  dragTo,
  openDocument,
  openHeldBack,
  readDocument,
  rowBox,
  windowState,
  writeDocument,
} from "./document-window.mjs";

const home = makeHome();
const pasteLines = 40000;
const pasted = Array.from({ length: pasteLines }, (_, at) => `- [ ] pasted ${at}`).join("\n");
// A long change takes seconds on a loaded machine: what waits for its end waits longer.
const long = { timeout: 180000 };

let app;
let page;

before(async () => {
  app = await launch({ home, program: testBuildPath });
  page = app.page;
  await attachTestHarness(page);
  assert.equal((await invoke(page, "plugin:clipboard-manager|write_text", { text: pasted })).ok, true);
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

let documents = 0;

/** Waits for the last test's change to end and ends its editing, so that a document may open. */
async function settled() {
  await waitFor(async () => !(await transactionOpen()), { what: "the last test's change to end", ...long });
  if ((await windowState(page)).editing !== null) await page.keyboard.press("Escape");
  await waitForEqual(async () => (await windowState(page)).editing, null, { what: "no editing" });
}

/** A fresh document of six rows, "row 1" … "row 6", open in the window; answers its path. */
async function sixRows() {
  await settled();
  const path = join(home, `busy-${++documents}.tvl`);
  writeDocument(
    path,
    Array.from({ length: 6 }, (_, at) => [`row ${at + 1}`, "root"]),
  );
  await openDocument(page, path);
  return path;
}

const itemCount = () => page.evaluate(() => window.__TAVELIN_TEST__.store.pool.items.length);
const transactionOpen = () =>
  page.evaluate(() => window.__TAVELIN_TEST__.store.transactions.transactionType !== "none");

async function press(...keys) {
  for (const key of keys) await page.keyboard.down(key);
  for (const key of [...keys].reverse()) await page.keyboard.up(key);
}

/** Pastes the 40,000 lines after row 5 and waits for the first slice to be in. */
async function startPaste() {
  await clickRow(page, "row 5");
  await press("Control", "KeyV");
  await waitFor(async () => (await itemCount()) > 6, { what: "the paste's first slice", ...long });
}

async function waitForIdle(count) {
  await waitFor(async () => !(await transactionOpen()) && (await itemCount()) === count, {
    what: `the long change to end with ${count} items`,
    ...long,
  });
}

/** Pastes, waits for the whole paste, and starts its undo: answers once the first slice is taken back. */
async function startUndo() {
  await startPaste();
  await waitForIdle(6 + pasteLines);
  await press("Control", "KeyZ");
  await waitFor(async () => (await itemCount()) < 6 + pasteLines, {
    what: "the undo's first slice",
    ...long,
  });
}

const waitForText = (path, text) =>
  waitFor(
    () => {
      try {
        return readDocument(path).some((record) => record.text === text);
      } catch {
        return false;
      }
    },
    { what: `the file to hold ${JSON.stringify(text)}`, ...long },
  );

// How each edit ends, after " typed" was typed into row 1, and what follows once the long change
// is over.
const endings = {
  Escape: { end: () => page.keyboard.press("Escape") },
  // The new item's editing begins at the creation's turn, after the long change.
  Enter: {
    end: () => page.keyboard.press("Enter"),
    after: async () => {
      await waitForEqual(async () => (await windowState(page)).editing, "", {
        what: "the new item edited",
        ...long,
      });
      await page.keyboard.press("Escape");
    },
  },
  "a right press": {
    end: async () => {
      const other = await rowBox(page, "row 3");
      await page.mouse.click(other.x, other.y, { button: "right" });
      await page.keyboard.press("Escape");
    },
  },
  "a click on another row": {
    end: async () => {
      const other = await rowBox(page, "row 3");
      await page.mouse.click(other.x, other.y);
      await page.keyboard.press("Escape");
    },
  },
};

// The document read at the start and the hidden column first: each opens its document from a
// window that holds no long change.
test("keys held while a 100,000-item document is read leave the letters in the new item and the context selection", async () => {
  await settled();
  const path = join(home, "large.tvl");
  const count = 100000;
  const { text, firstPart } = await openHeldBack(page, path, count);
  // The rows of the document open before go as the first rows of this one show.
  await waitFor(
    () =>
      page.evaluate(() =>
        [...document.querySelectorAll(".column-place .item .editor")].some(
          (editor) => editor.textContent === "Task 2",
        ),
      ),
    { what: "the first rows" },
  );
  await clickRow(page, "Task 2");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Space");
  await page.keyboard.press("Insert");
  await page.keyboard.type("abc");
  await page.keyboard.press("Escape");
  assert.equal(await page.evaluate(() => window.__TAVELIN_TEST__.store.file.currentFile), null);
  await page.evaluate((rest) => {
    window.__arriving.send(rest);
    window.__arriving.end();
  }, text.slice(firstPart.length));
  await waitFor(
    () => page.evaluate((path) => window.__TAVELIN_TEST__.store.file.currentFile === path, path),
    { what: "the document to be open", ...long },
  );
  await waitForEqual(async () => (await windowState(page)).context, "selection", {
    what: "the context",
    ...long,
  });
  const rows = await page.evaluate(() =>
    window.__TAVELIN_TEST__.store.pool
      .getItemsByParentId("root")
      .slice(2, 6)
      .map((item) => [item.text, item.finished]),
  );
  assert.deepEqual(rows, [
    ["Task 2", false],
    ["Task 3", true],
    ["abc", false],
    ["Task 4", false],
  ]);
  await waitFor(() => readDocument(path).some((record) => record.text === "abc"), {
    what: "the new item's text in the file",
    ...long,
  });
});

test("the undo that restores x6000 of 8,000 in a column kept hidden shows its row", async () => {
  await settled();
  const path = join(home, "hidden.tvl");
  const childKeys = generateNKeysBetween(null, null, 8000);
  const childId = (at) => "c" + String(at).padStart(23, "0");
  writeFileSync(
    path,
    JSON.stringify([
      { id: "x".padEnd(24, "0"), parent_id: "root", position: "a0", text: "X" },
      { id: "y".padEnd(24, "0"), parent_id: "root", position: "a1", text: "Y" },
      { id: "y1".padEnd(24, "0"), parent_id: "y".padEnd(24, "0"), position: "a0", text: "Y1" },
      ...childKeys.map((position, at) => ({
        id: childId(at),
        parent_id: "x".padEnd(24, "0"),
        position,
        text: `x${at}`,
      })),
    ]),
  );
  await openDocument(page, path);
  await clickRow(page, "X");
  // x6000 lies far below X's viewport; selecting it is the setting, not what is tried.
  await page.evaluate((id) => {
    const { ui } = window.__TAVELIN_TEST__.store;
    ui.selectedItem(id);
    ui.openFolder(id);
  }, childId(6000));
  const before = await windowState(page);
  assert.deepEqual(before.selection, ["x6000"]);
  await page.keyboard.press("Space");
  await waitFor(() => page.evaluate(() => window.__TAVELIN_TEST__.store.transactions.canUndo), {
    what: "the Space's undo step",
  });
  await clickRow(page, "Y");
  await waitForEqual(async () => (await windowState(page)).path, ["Y"], { what: "Y opened" });
  await press("Control", "KeyZ");
  await waitForEqual(
    async () => {
      const { selection, path } = await windowState(page);
      return { selection, path };
    },
    { selection: before.selection, path: before.path },
    { what: "the undo's selection and path" },
  );
  await waitFor(
    () =>
      page.evaluate((id) => {
        const row = document.querySelector(`.column-place .item-container[data-id="${id}"]`);
        const viewport = row?.closest(".overscroll-contain");
        if (!row || !viewport) return false;
        const box = row.getBoundingClientRect();
        const view = viewport.getBoundingClientRect();
        return box.height > 0 && box.top >= view.top - 1 && box.bottom <= view.bottom + 1;
      }, childId(6000)),
    { what: "x6000's row in the viewport" },
  );
});

for (const [during, start] of [
  ["paste", startPaste],
  ["paste's undo", startUndo],
]) {
  for (const [ending, { end, after: afterwards }] of Object.entries(endings)) {
    test(`an edit ended by ${ending} during a 40,000-line ${during} is in the file`, async () => {
      const path = await sixRows();
      await start();
      await clickRow(page, "row 1");
      await page.keyboard.press("Enter");
      await waitForEqual(async () => (await windowState(page)).editing, "row 1", { what: "row 1 edited" });
      await page.keyboard.type(" typed");
      await end();
      // The edit ended while the long change still held the document.
      assert.equal(
        await transactionOpen(),
        true,
        "the long change ended before the edit: nothing overlapped",
      );
      await waitForText(path, "row 1 typed");
      const texts = await page.evaluate(() =>
        window.__TAVELIN_TEST__.store.pool.getItemsByParentId("root").map((item) => item.text),
      );
      assert.equal(texts[0], "row 1 typed");
    });
  }
}

for (const [what, holding, expected] of [
  ["drop", [], ["row 2", "row 3", "row 1", "row 4", "row 5", "row 6"]],
  ["copy by drag", ["Control"], ["row 1", "row 2", "row 3", "row 1", "row 4", "row 5", "row 6"]],
]) {
  test(`a ${what} released during the paste lands where it was released`, async () => {
    const path = await sixRows();
    await startPaste();
    const target = await rowBox(page, "row 3");
    // The lower quarter of row 3: below it.
    await dragTo(page, "row 1", { x: target.x, y: target.bottom - 3 });
    for (const key of holding) await page.keyboard.down(key);
    await page.mouse.up();
    for (const key of holding) await page.keyboard.up(key);
    // The pointer goes on elsewhere before the drop's turn.
    const elsewhere = await rowBox(page, "row 2");
    await page.mouse.move(elsewhere.x, elsewhere.y, { steps: 4 });
    assert.equal(await transactionOpen(), true, "the paste ended before the drop: nothing overlapped");
    await waitFor(async () => !(await transactionOpen()), { what: "the paste and the drop to end", ...long });
    const order = await page.evaluate(() =>
      window.__TAVELIN_TEST__.store.pool
        .getItemsByParentId("root")
        .map((item) => item.text)
        .filter((text) => text.startsWith("row")),
    );
    assert.deepEqual(order, expected);
    await waitFor(
      () => {
        const records = readDocument(path).filter((record) => record.parent_id === "root");
        const texts = records
          .sort((x, y) => (x.position < y.position ? -1 : 1))
          .map((record) => record.text)
          .filter((text) => text.startsWith("row"));
        return JSON.stringify(texts) === JSON.stringify(expected);
      },
      { what: "the drop in the file", ...long },
    );
  });
}

test("Ctrl+Enter then Delete during the paste edits nothing in the trash", async () => {
  await sixRows();
  await startPaste();
  await clickRow(page, "row 2");
  await press("Control", "Enter");
  await page.keyboard.press("Delete");
  assert.equal(await transactionOpen(), true, "the paste ended before the keys: nothing overlapped");
  await waitFor(async () => !(await transactionOpen()), { what: "the paste to end", ...long });
  await page.keyboard.type("x");
  const state = await page.evaluate(() => {
    const { ui, pool } = window.__TAVELIN_TEST__.store;
    const chain = [];
    for (let item = pool.getItemById(ui.editingItemId ?? ""); item; item = pool.getItemById(item.parent_id))
      chain.push(item.parent_id);
    return { context: ui.context, editing: ui.editingItemId, top: chain.at(-1) ?? null };
  });
  if (state.editing !== null) assert.equal(state.top, "root", "the edited item lies in the trash");
  const trashed = await page.evaluate(() => {
    const { pool } = window.__TAVELIN_TEST__.store;
    const inTrash = new Set(pool.getItemsByParentId("trash").map((item) => item.id));
    const below = (item) => {
      for (let at = item; at; at = pool.getItemById(at.parent_id)) if (inTrash.has(at.id)) return true;
      return false;
    };
    return pool.items.filter((item) => below(item) && item.text.includes("x")).length;
  });
  assert.equal(trashed, 0);
});
