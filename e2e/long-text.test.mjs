// A document whose one item holds 10 MB of text, in the program's window: its row draws the start
// of the text while the item keeps all of it, opening writes nothing, and the next save writes
// the whole text; an edit at the end of a long text saves the whole text with the edit.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { attachTestHarness, launch, makeHome, testBuildPath, waitFor } from "./harness.mjs";
import { itemId, nextFrames, readDocument, windowState, writeDocument } from "./document-window.mjs";

const home = makeHome();
const documentPath = join(home, "long-text.tvl");
// Numbered words, so that a cut or a shift anywhere in the text shows.
const words = [];
for (let n = 0, length = 0; length < 10e6; n++) {
  words.push(`word${n}`);
  length += words.at(-1).length + 1;
}
const longText = words.join(" ");
const longId = itemId("Long");
// Opening 10 MB reads and checks the whole text, and its first save writes it.
const slow = { timeout: 240000, interval: 250 };

let app;
let page;

before(async () => {
  app = await launch({ home, program: testBuildPath });
  page = app.page;
  await attachTestHarness(page);
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

/** The long item's text in the page as its length and its ends; the text itself is too big to send. */
const modelText = () =>
  page.evaluate((id) => {
    const text = window.__TAVELIN_TEST__.store.pool.getItemById(id)?.text ?? "";
    return { length: text.length, start: text.slice(0, 100), end: text.slice(-100) };
  }, longId);
const summary = (text) => ({ length: text.length, start: text.slice(0, 100), end: text.slice(-100) });
const drawnText = () =>
  page.evaluate(
    (id) => document.querySelector(`.item-container[data-id="${id}"] .editor`)?.textContent ?? null,
    longId,
  );

/**
 * Selects the long item's row with a press near the top of its text, which is taller than the
 * window, brought into view first.
 */
async function selectLong() {
  await page.evaluate((id) => document.querySelector(`.item[data-id="${id}"]`).scrollIntoView(), longId);
  await nextFrames(page);
  const { x, y } = await page.evaluate((id) => {
    const { left, top } = document.querySelector(`.item[data-id="${id}"] .editor`).getBoundingClientRect();
    return { x: left + 20, y: top + 8 };
  }, longId);
  await page.mouse.click(x, y);
  await waitFor(
    () => page.evaluate((id) => window.__TAVELIN_TEST__.store.ui.selection.join() === id, longId),
    { what: "the row selected" },
  );
}

/** Opens the document at `path` and waits until it is open with the long item holding `text`. */
async function open(path, text) {
  await page.evaluate((path) => {
    const { store, commandMap, OpenFileCommand } = window.__TAVELIN_TEST__;
    store.commands.executeCommand(new OpenFileCommand(commandMap.OpenRecentFileWithCli, { path }));
  }, path);
  // The path may be open already with another text.
  await waitFor(
    () =>
      page.evaluate(
        (path, id, length) => {
          const { store } = window.__TAVELIN_TEST__;
          return (
            store.file.currentFile === path &&
            store.ui.context !== "dialog" &&
            store.pool.getItemById(id)?.text.length === length
          );
        },
        path,
        longId,
        text.length,
      ),
    { ...slow, what: `${path} to be open` },
  );
}

test("a 10 MB item opens with its row drawing the start, and only a save writes the file, with the whole text", async () => {
  writeDocument(documentPath, [
    ["Long", "root", { text: longText }],
    ["Short", "root"],
  ]);
  const bytes = readFileSync(documentPath);
  const { mtimeMs } = statSync(documentPath);
  assert.ok(bytes.length > 10e6, `${bytes.length} bytes`);

  await open(documentPath, longText);
  assert.deepEqual(await modelText(), summary(longText));
  const drawn = await drawnText();
  assert.ok(drawn.length > 1000 && drawn.length < 100000, `the row draws ${drawn.length} characters`);
  assert.ok(longText.startsWith(drawn), "the row draws the start of the text");
  assert.equal(await page.evaluate(() => window.__TAVELIN_TEST__.store.transactions.undoStack.length), 0);
  assert.ok(readFileSync(documentPath).equals(bytes), "the file on disk is unchanged");
  assert.equal(statSync(documentPath).mtimeMs, mtimeMs);

  // The next save sends what changed since the open: had anything written the long item's drawn
  // start back, the file would now hold it. Short, below the long row, is finished by keys.
  await selectLong();
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Space");
  await waitFor(() => readDocument(documentPath)[1].finished === true, { ...slow, what: "the save on disk" });
  const [long] = readDocument(documentPath);
  assert.ok(long.text === longText, `the long item on disk: ${JSON.stringify(summary(long.text))}`);
});

test("an edit at the end of a long item's text saves the whole text and the edit", async () => {
  // Twenty times what a row draws (entering the editing lays out the whole text, which for 10 MB
  // takes minutes in this engine), ending in a whole word: a blank at its end and the one typed
  // would become one.
  const text = longText.slice(0, longText.indexOf(" ", 200000));
  writeDocument(documentPath, [
    ["Long", "root", { text }],
    ["Short", "root"],
  ]);
  const bytes = readFileSync(documentPath);
  await open(documentPath, text);
  assert.ok(text.startsWith(await drawnText()) && (await drawnText()).length < text.length);

  // Entering the editing draws the whole text; leaving it unchanged records no step, so nothing
  // is saved.
  await selectLong();
  await page.keyboard.press("Enter");
  await waitFor(async () => (await drawnText()).length === text.length, { what: "the whole text drawn" });
  await page.keyboard.press("Escape");
  await waitFor(async () => (await windowState(page)).context === "selection", {
    what: "the editing to end",
  });
  assert.equal(await page.evaluate(() => window.__TAVELIN_TEST__.store.transactions.undoStack.length), 0);
  assert.ok(text.startsWith(await drawnText()), "the row draws the start of the text again");
  assert.ok(readFileSync(documentPath).equals(bytes), "the file on disk is unchanged");

  // The caret goes to the end; the word comes in one input.
  await page.keyboard.press("Enter");
  await waitFor(async () => (await drawnText()).length === text.length, { what: "the whole text drawn" });
  await nextFrames(page);
  await page.keyboard.sendCharacter(" done");
  await page.keyboard.press("Escape");
  const edited = text + " done";
  await waitFor(() => readDocument(documentPath)[0].text.length === edited.length, {
    what: "the edit on disk",
  });
  const records = readDocument(documentPath);
  assert.deepEqual(
    records.map((record) => [record.id, record.text === edited ? "the edited text" : summary(record.text)]),
    [
      [longId, "the edited text"],
      [itemId("Short"), summary("Short")],
    ],
  );
  assert.deepEqual(await modelText(), summary(edited));
});
