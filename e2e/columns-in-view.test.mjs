// What the keys act on is on screen: at one column place and at four, moving the selection or
// starting an edit into a column past the last place moves the places right to it, the edited
// row's editor takes the keys, and what is typed there is what the file holds.
import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { attachTestHarness, invoke, launch, makeHome, testBuildPath, waitFor } from "./harness.mjs";
import {
  clickRow,
  nextFrames,
  openDocument,
  readDocument,
  resizeWindow,
  windowState,
  writeDocument,
} from "./document-window.mjs";

let app;
let page;

// A program of its own for each width, so that one width's failure leaves the other's start clean.
beforeEach(async () => {
  app = await launch({ home: makeHome(), program: testBuildPath });
  page = app.page;
  await attachTestHarness(page);
});

afterEach(async () => {
  await app?.stop();
  app?.cleanup();
});

/** Whether the edited row, or else every selected row, lies wholly inside the window, and whether the edited row's editor has the focus. */
function onScreen() {
  return page.evaluate(() => {
    const { ui } = window.__TAVELIN_TEST__.store;
    const ids = ui.editingItemId ? [ui.editingItemId] : [...ui.selection];
    const inside = ids.every((id) => {
      const row = document.querySelector(`.item-container[data-id="${id}"] .item`);
      if (!row) return false;
      const box = row.getBoundingClientRect();
      return (
        box.width > 0 && box.left >= 0 && box.right <= innerWidth && box.top >= 0 && box.bottom <= innerHeight
      );
    });
    const focused = document.activeElement?.closest(".item-container")?.dataset.id;
    return { inside, editorFocused: ui.editingItemId === null ? null : focused === ui.editingItemId };
  });
}

async function press(key, ...modifiers) {
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
  // A caret placed by an editing that the key started is in place once the frames have passed.
  await nextFrames(page);
}

const waitForEditing = (text) =>
  waitFor(async () => (await windowState(page)).editing === text, {
    what: `${JSON.stringify(text)} to be edited`,
  });

for (const [width, places] of [
  [650, 1],
  ["maximized", 4],
]) {
  test(`with ${places} column place(s), arrows, Enter, Insert, Ctrl+Enter and a paste past the last place keep the row on screen and its text typed`, async () => {
    const path = join(app.home, "chain.tvl");
    // A › B › C › D › E, five columns deep with E's own.
    writeDocument(path, [
      ["A", "root"],
      ["B", "A"],
      ["C", "B"],
      ["D", "C"],
      ["E", "D"],
    ]);
    await resizeWindow(app, width);
    await openDocument(page, path);
    const records = () => readDocument(path);
    const record = (text) => records().find((entry) => entry.text === text);
    const parentOf = (text) => records().find((entry) => entry.id === record(text)?.parent_id)?.text;
    const waitForDisk = (check, what) => waitFor(() => check(), { what: `the file to hold ${what}` });

    // Ctrl+Enter on a top-level item: its first child, in the column after the root's.
    await clickRow(page, "A");
    await press("Enter");
    await press("Enter", "Control");
    await waitForEditing("");
    assert.deepEqual(await onScreen(), { inside: true, editorFocused: true }, "Ctrl+Enter on A");
    await page.keyboard.type("A's child");
    await press("Escape");
    await waitForDisk(() => parentOf("A's child") === "A", "A's child");
    assert.equal(record("A").text, "A");

    // Arrows: back to A, then down the chain to E, whose column is the fifth.
    await press("ArrowLeft");
    for (let step = 0; step < 4; step++) await press("ArrowRight");
    assert.deepEqual((await windowState(page)).selection, ["E"]);
    assert.deepEqual(await onScreen(), { inside: true, editorFocused: null }, "ArrowRight to E");

    // Enter edits E there, and the keys reach its editor.
    await press("Enter");
    assert.deepEqual(await onScreen(), { inside: true, editorFocused: true }, "Enter on E");
    await page.keyboard.type(" typed");
    await press("Escape");
    await waitForDisk(() => record("E typed") !== undefined, "E typed");

    // Insert: a new item below E, edited.
    await press("Insert");
    await waitForEditing("");
    assert.deepEqual(await onScreen(), { inside: true, editorFocused: true }, "Insert below E");
    await page.keyboard.type("inserted");
    await press("Escape");
    await waitForDisk(() => parentOf("inserted") === "D", "the inserted item");

    // Ctrl+Enter while editing E: its first child, in a column of its own, the sixth.
    await press("ArrowUp");
    await press("Enter");
    await press("Enter", "Control");
    await waitForEditing("");
    assert.deepEqual(await onScreen(), { inside: true, editorFocused: true }, "Ctrl+Enter while editing E");
    await page.keyboard.type("first child");
    // Only the new row's editor takes the keys now: Enter there adds its sibling, not E's.
    await press("Enter");
    await waitForEditing("");
    await page.keyboard.type("second child");
    await press("Escape");
    await waitForDisk(() => parentOf("second child") === "E typed", "the second child");
    assert.equal(parentOf("first child"), "E typed");
    assert.deepEqual(
      records()
        .filter((entry) => entry.parent_id === record("D").id)
        .map((entry) => entry.text),
      ["E typed", "inserted"],
    );

    // A paste after the selection leaves the selection as it was; the pasted rows are shown
    // below it, and the arrow and Enter edit the first of them there.
    await invoke(page, "plugin:clipboard-manager|write_text", { text: "- [ ] pasted one\n- [ ] pasted two" });
    await press("KeyV", "Control");
    await waitForDisk(() => parentOf("pasted two") === "E typed", "the pasted items");
    assert.deepEqual((await windowState(page)).selection, ["second child"]);
    assert.deepEqual(await onScreen(), { inside: true, editorFocused: null }, "the paste");
    await press("ArrowDown");
    assert.deepEqual((await windowState(page)).selection, ["pasted one"]);
    assert.deepEqual(await onScreen(), { inside: true, editorFocused: null }, "ArrowDown to the pasted row");
    await press("Enter");
    assert.deepEqual(await onScreen(), { inside: true, editorFocused: true }, "Enter on the pasted row");
    await page.keyboard.type(" edited");
    await press("Escape");
    await waitForDisk(() => parentOf("pasted one edited") === "E typed", "the edited paste");
  });
}
