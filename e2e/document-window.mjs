// A document in the program's window: fixture files, opening one through the test harness,
// rows found by their text, real mouse input on them, and the interface's state read back with
// items named by their text.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { generateNKeysBetween } from "fractional-indexing";
import { ensureDisplay, waitFor, waitForEqual, xWindowState } from "./harness.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** A readable item id: the name's letters and digits in lower case, padded with zeros to 24. */
export const itemId = (name) =>
  name
    .toLowerCase()
    .replace(/[^a-z0-9]/g, "")
    .padEnd(24, "0");

/**
 * Writes a document of items given as [text, parent text or "root", further fields]; siblings
 * get the keys "a0", "a1" … in the order written.
 */
export function writeDocument(path, rows) {
  const siblings = new Map();
  const records = rows.map(([text, parent, fields = {}]) => {
    const parentId = parent === "root" ? "root" : itemId(parent);
    const position = "a" + (siblings.get(parentId) ?? 0);
    siblings.set(parentId, (siblings.get(parentId) ?? 0) + 1);
    return { id: itemId(text), parent_id: parentId, position, text, ...fields };
  });
  writeFileSync(path, JSON.stringify(records));
}

/** The document's records on disk. */
export const readDocument = (path) => JSON.parse(readFileSync(path, "utf8"));

/** Opens the document at `path` as a recent entry does (no dialog) and waits for its rows. */
export async function openDocument(page, path) {
  await page.evaluate((path) => {
    const { store, commandMap, OpenFileCommand } = window.__TAVELIN_TEST__;
    store.commands.executeCommand(new OpenFileCommand(commandMap.OpenRecentFileWithCli, { path }));
  }, path);
  // The path may be open already with other content: the open is done once the items hold the
  // texts the file holds.
  const expected = readDocument(path).map((record) => [record.id, record.text ?? ""]);
  await waitFor(
    () =>
      page.evaluate(
        (path, expected) => {
          const { store } = window.__TAVELIN_TEST__;
          return (
            store.file.currentFile === path &&
            document.querySelector(".columns-container .item") !== null &&
            expected.every(([id, text]) => store.pool.getItemById(id)?.text === text)
          );
        },
        path,
        expected,
      ),
    { what: `${path} to be open in the window` },
  );
}

/** The interface's selection, open path and edited item, by item text, and its context. */
export function windowState(page) {
  return page.evaluate(() => {
    const { ui, pool } = window.__TAVELIN_TEST__.store;
    const text = (id) => pool.getItemById(id)?.text ?? id;
    return {
      context: ui.context,
      selection: ui.selection.map(text),
      path: ui.path.map(text),
      editing: ui.editingItemId === null ? null : text(ui.editingItemId),
    };
  });
}

/** The columns drawn, left to right: their id and each row as "text:state". */
export function drawnColumns(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll(".columns-container .column-place .column")].map((column) => ({
      id: column.dataset.id,
      rows: [...column.querySelectorAll(".item-container")].map(
        (row) => `${row.querySelector(".editor").textContent}:${row.dataset.state}`,
      ),
    })),
  );
}

/** The centre and edges of the body of the row showing `text`, in the viewport. */
export async function rowBox(page, text) {
  const box = await page.evaluate((text) => {
    const row = [...document.querySelectorAll(".column-place .item")].find(
      (item) => item.querySelector(".editor")?.textContent === text,
    );
    if (!row) return null;
    const { left, top, right, bottom, width, height } = row.getBoundingClientRect();
    return { left, top, right, bottom, x: left + width / 2, y: top + height / 2, height };
  }, text);
  if (box === null) throw new Error(`no row shows ${JSON.stringify(text)}`);
  return box;
}

/** The centre of the first element matching `selector` whose text is `text`. */
export async function elementCentre(page, selector, text) {
  const centre = await page.evaluate(
    (selector, text) => {
      const element = [...document.querySelectorAll(selector)].find(
        (candidate) => candidate.textContent.trim() === text,
      );
      if (!element) return null;
      const { left, top, width, height } = element.getBoundingClientRect();
      return { x: left + width / 2, y: top + height / 2 };
    },
    selector,
    text,
  );
  if (centre === null) throw new Error(`no ${selector} reads ${JSON.stringify(text)}`);
  return centre;
}

// Two releases on one row less than 300 ms apart are a double click: single clicks on the same
// row keep a wider gap.
let lastRowClick = { text: null, time: 0 };
const doubleClickGap = 400;

/** Clicks the row showing `text` with the real mouse, modifier keys held, other options as puppeteer's. */
export async function clickRow(page, text, { holding = [], ...options } = {}) {
  const wait = lastRowClick.text === text ? doubleClickGap - (Date.now() - lastRowClick.time) : 0;
  if (wait > 0) await sleep(wait);
  const { x, y } = await rowBox(page, text);
  // The interface reads modifiers from the keys it saw held, not from the mouse event.
  for (const key of holding) await page.keyboard.down(key);
  await page.mouse.click(x, y, options);
  for (const key of [...holding].reverse()) await page.keyboard.up(key);
  lastRowClick = { text, time: Date.now() };
}

/**
 * Presses on the row showing `from`, moves in steps to `to` (a point), and leaves the button
 * down; the movement handler is throttled, so the interface is waited on to have handled the
 * last position: a release before that would drop onto the row of an earlier one.
 */
export async function dragTo(page, from, to, { steps = 12 } = {}) {
  const start = await rowBox(page, from);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await waitFor(
    () =>
      page.evaluate(({ x, y }) => {
        const { clientX, clientY } = window.__TAVELIN_TEST__.store.ui.mousePosition;
        return Math.abs(clientX - x) < 1 && Math.abs(clientY - y) < 1;
      }, to),
    { what: "the drag's last movement to be handled" },
  );
  lastRowClick = { text: null, time: 0 };
}

/** Gives the program's window this inner width (700 px high), or maximizes it again. */
export async function resizeWindow(app, width) {
  const display = await ensureDisplay();
  const { id } = xWindowState(display);
  const wmctrl = (...args) =>
    execFileSync("wmctrl", ["-i", "-r", id, ...args], { env: { ...process.env, DISPLAY: display } });
  if (width === "maximized") wmctrl("-b", "add,maximized_vert,maximized_horz");
  else {
    wmctrl("-b", "remove,maximized_vert,maximized_horz");
    wmctrl("-e", `0,0,0,${width},700`);
  }
  const expected = width === "maximized" ? 1600 : width;
  // The size observer reports after the layout, a frame or more after the window took its size.
  await waitFor(
    () =>
      app.page.evaluate(
        (expected) =>
          window.innerWidth === expected && window.__TAVELIN_TEST__.store.ui.containerSize.width === expected,
        expected,
      ),
    { what: `the window to be ${expected} px wide` },
  );
}

/** Waits two animation frames: a caret placed when an editing starts is in place after them. */
export function nextFrames(page) {
  return page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

/** The focused editor's text and the characters before its collapsed caret; null without one. */
export function editorCaret(page) {
  return page.evaluate(() => {
    const editor = document.activeElement;
    const selection = document.getSelection();
    if (!editor?.classList.contains("editor") || selection === null || selection.rangeCount === 0)
      return null;
    const range = selection.getRangeAt(0);
    if (!range.collapsed || !editor.contains(range.startContainer)) return null;
    const before = document.createRange();
    before.selectNodeContents(editor);
    before.setEnd(range.startContainer, range.startOffset);
    return { text: editor.textContent, offset: before.toString().length };
  });
}

/**
 * Waits for the focused editor to show `text` with the caret `offset` characters in (at its end
 * unless given). An editing that starts or takes the focus back places the caret a frame later:
 * keys sent before that land where the focus put it.
 */
export function waitForCaret(page, text, offset = text.length) {
  return waitForEqual(
    () => editorCaret(page),
    { text, offset },
    { what: `the caret ${offset} characters into ${JSON.stringify(text)}` },
  );
}

/** Changes an item's text in one committed transaction, as leaving the edit would. */
export function updateText(page, id, text) {
  return page.evaluate(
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

/**
 * Writes a document of `count` tasks ("Task 0" …) at `path` and opens it with its text held back
 * after the first 40 records, as the host hands a text on; `window.__arriving` sends the rest
 * (`send(piece)`) and ends it (`end()`). Answers the records, the whole text and the part sent.
 */
export async function openHeldBack(page, path, count) {
  const keys = generateNKeysBetween(null, null, count);
  const records = keys.map((position, at) => ({
    // "Task 1" and "Task 10" would share the id `itemId` makes.
    id: "t" + String(at).padStart(23, "0"),
    parent_id: "root",
    position,
    text: `Task ${at}`,
  }));
  const text = JSON.stringify(records);
  writeFileSync(path, text);
  const firstPart = JSON.stringify(records.slice(0, 40)).slice(0, -1) + ",";
  await page.evaluate(
    (path, firstPart) => {
      const { store, commandMap, OpenFileCommand } = window.__TAVELIN_TEST__;
      let onPiece;
      let end;
      const text = (reader) =>
        new Promise((resolve) => {
          onPiece = reader;
          end = () => resolve({ replacedBytes: false });
          reader(firstPart);
        });
      window.__arriving = { send: (piece) => onPiece(piece), end: () => end() };
      store.commands.executeCommand(new OpenFileCommand(commandMap.OpenRecentFileWithCli, { path, text }));
    },
    path,
    firstPart,
  );
  return { records, text, firstPart };
}
