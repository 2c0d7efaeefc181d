// The main view with a document open, driven with the real mouse and keys: the main menu and its
// entries, and the shortcuts overlay of each interaction context. The test build answers the
// file dialogs from a list.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { attachTestHarness, launch, makeHome, testBuildPath, waitFor, waitForEqual } from "./harness.mjs";
import {
  clickRow,
  dragTo,
  drawnColumns,
  elementCentre,
  openDocument,
  readDocument,
  rowBox,
  windowState,
  writeDocument,
} from "./document-window.mjs";

const home = makeHome();
const housePath = join(home, "house.tvl");
const otherPath = join(home, "other.tvl");
const createdPath = join(home, "created.tvl");
const answers = join(home, "dialog-answers.txt");

let app;
let page;

before(async () => {
  writeDocument(housePath, [
    ["Home", "root"],
    ["Kitchen", "Home"],
    ["Work", "root"],
    ["Groceries", "root"],
  ]);
  writeDocument(otherPath, [["Other", "root"]]);
  // The open dialog, then the save dialog.
  writeFileSync(answers, [otherPath, createdPath].join("\n") + "\n");
  app = await launch({ home, program: testBuildPath, env: { TAVELIN_TEST_DIALOG_ANSWERS: answers } });
  page = app.page;
  await attachTestHarness(page);
  await openDocument(page, housePath);
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

const currentFile = () => page.evaluate(() => window.__TAVELIN_TEST__.store.file.currentFile);
const menuShown = () => page.evaluate(() => document.querySelector(".main-menu") !== null);

async function openMainMenu() {
  const button = await page.$(".main-menu-button");
  await button.click();
  await page.waitForSelector(".main-menu");
}

async function chooseFromMainMenu(text) {
  await openMainMenu();
  const { x, y } = await elementCentre(page, ".main-menu-item", text);
  await page.mouse.click(x, y);
  await waitFor(async () => !(await menuShown()), { what: "the main menu to close" });
}

test("the main menu lists its entries with their icons, and keeps its keys from the columns", async () => {
  await clickRow(page, "Groceries");
  await openMainMenu();
  const entries = await page.evaluate(() =>
    [...document.querySelector(".main-menu").children]
      .filter((child) => child.tagName !== "svg")
      .map((child) =>
        child.getAttribute("role") === "separator"
          ? "—"
          : `${child.textContent} ${/fa-([a-z-]+) fa-fw/.exec(child.querySelector("i").className)[1]}`,
      ),
  );
  assert.deepEqual(entries, [
    "New file file",
    "Open file folder",
    "—",
    "Close file file-circle-xmark",
    "—",
    "Settings cog",
  ]);
  // Delete in the menu deletes nothing; the arrow keys wrap to the last entry, which Enter chooses.
  await page.keyboard.press("Delete");
  await page.keyboard.press("ArrowUp");
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "Settings");
  await page.keyboard.press("Enter");
  await waitFor(async () => !(await menuShown()), { what: "the main menu to close" });
  await page.waitForSelector(".settings-dialog-body");
  await page.keyboard.press("Escape");
  await waitFor(async () => (await page.$(".settings-dialog-body")) === null, {
    what: "the settings dialog to close",
  });
  assert.deepEqual(await windowState(page), {
    context: "selection",
    selection: ["Groceries"],
    path: ["Groceries"],
    editing: null,
  });
  assert.deepEqual(
    readDocument(housePath).map((record) => record.trashed ?? false),
    [false, false, false, false],
  );
  assert.equal(await currentFile(), housePath);
});

test("Open file asks with the open dialog and opens the chosen document", async () => {
  await chooseFromMainMenu("Open file");
  await waitFor(async () => (await currentFile()) === otherPath, { what: "the chosen document" });
  await waitFor(async () => JSON.stringify((await drawnColumns(page))[0]?.rows) === '["Other:none"]', {
    what: "the chosen document's row",
  });
});

test("New file asks where to save, writes an empty document there and opens it", async () => {
  await chooseFromMainMenu("New file");
  await waitFor(async () => (await currentFile()) === createdPath, { what: "the new document" });
  assert.equal(readFileSync(createdPath, "utf8"), "[]");
  await page.waitForSelector(".column-empty");
});

/** The overlay's title, the F1 key cap of its head, and each line as description and key caps. */
function overlay() {
  return page.evaluate(() => {
    const panel = document.querySelector(".shortcuts-overlay");
    if (!panel) return null;
    const caps = (element) => [...element.querySelectorAll("kbd")].map((cap) => cap.textContent).join("+");
    return {
      title: panel.querySelector(".shortcuts-overlay-title span").textContent,
      head: caps(panel.querySelector(".shortcuts-overlay-title")),
      lines: [...panel.querySelectorAll(".shortcut-row")].map(
        (row) => `${row.querySelector(".shortcut-row-description").textContent} ${caps(row)}`,
      ),
      empty: panel.querySelector(".shortcuts-overlay-empty")?.textContent ?? null,
    };
  });
}

const overlayShows = (expected) =>
  waitForEqual(overlay, expected, { what: expected === null ? "the overlay to go" : expected.title });

const helpPage = (title, lines, empty = null) => ({
  title: "Shortcuts - " + title,
  head: "F1",
  lines,
  empty,
});
const none = "No shortcuts available in this context";

const selectionLines = [
  "Enter edit mode. Enter",
  "Create a new item. INSERT",
  "Create a child item in selection mode. Ctrl+Enter",
  "Select all items in a column. Ctrl+A",
  "Delete the selected item(s). Del",
  "Copy the selected item(s). Ctrl+C",
  "Cut the selected item(s). Ctrl+X",
  "Paste items. Ctrl+V",
  "Toggle the finished status. Space",
  "Duplicate the selection. Ctrl+D",
  "Select the item above. ↑",
  "Select the item below. ↓",
  "Select the item to the left. ←",
  "Select the item to the right. →",
  "Extend the selection upward. Shift+↑",
  "Extend the selection downward. Shift+↓",
  "Select the first item in the list. Home",
  "Select the last item in the list. End",
  "Move the selection up. Ctrl+↑",
  "Move the selection down. Ctrl+↓",
  "Move the selection to the top of the list. Ctrl+Home",
  "Move the selection to the bottom of the list. Ctrl+End",
  "Undo the last action. Ctrl+Z",
  "Redo the last undone action. Ctrl+Y",
  "Open the print dialog. Ctrl+P",
  "Create a new file. Ctrl+N",
  "Open a file. Ctrl+O",
];

test("F1 shows the shortcuts of the current context with their key caps, and the panel follows the context", async () => {
  await openDocument(page, housePath);
  assert.equal(await overlay(), null);
  await page.keyboard.press("F1");
  await overlayShows(
    helpPage("General Navigation", [
      "Toggle help display. F1",
      "Select the first item. ↓",
      "Select the first item. Home",
      "Select the last item. ↑",
      "Select the last item. End",
      "Create the first item of an empty list. INSERT",
      "Create the first item of an empty list. Enter",
    ]),
  );

  await clickRow(page, "Work");
  await overlayShows(helpPage("Selection Mode", selectionLines));

  await clickRow(page, "Groceries", { count: 2 });
  await overlayShows(
    helpPage("Edit Mode", [
      "Change the text of an item. ANY",
      "Create a new item while in edit mode. Enter",
      "Create a child item in edit mode. Ctrl+Enter",
      "Exit edit mode. Esc",
    ]),
  );
  await page.keyboard.press("Escape");

  await dragTo(page, "Groceries", await rowBox(page, "Home"));
  // The drag's two mouse rows carry the help flag but draw nothing, and the empty line is not shown.
  await overlayShows(helpPage("Drag & Drop", ["Cancel the drag action. Esc"]));
  await page.keyboard.press("Escape");
  await page.mouse.up();

  const work = await rowBox(page, "Work");
  await page.mouse.click(work.x, work.y, { button: "right" });
  await overlayShows(helpPage("Context Menu", [], none));
  await page.keyboard.press("Escape");
  await overlayShows(helpPage("Selection Mode", selectionLines));
});

test("Close file brings back the start screen; the panel then shows the dialog's page until its close button", async () => {
  await chooseFromMainMenu("Close file");
  await waitFor(() => page.evaluate(() => document.body.innerText.includes("No File Open")), {
    what: "the start screen",
  });
  assert.equal(await currentFile(), null);
  await waitFor(() => page.evaluate(() => document.body.innerText.includes("Tavelin v0.1.39 linux")), {
    what: "the version label",
  });
  await overlayShows(helpPage("Dialog", [], none));
  // Without a document F1 no longer toggles the panel; its close button does.
  await page.keyboard.press("F1");
  await overlayShows(helpPage("Dialog", [], none));
  const close = await elementCentre(page, ".shortcuts-overlay-close", "×");
  await page.mouse.click(close.x, close.y);
  await overlayShows(null);
});
