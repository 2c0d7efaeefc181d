// The mouse in the program's window, with real input (DevTools Input.dispatchMouseEvent through
// puppeteer): selection by click, shift and control, editing by double click, moving and
// copying by drag with the document on disk following, and the interface's own context menu.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { attachTestHarness, ensureDisplay, launch, makeHome, testBuildPath, waitFor } from "./harness.mjs";
import {
  clickRow,
  dragTo,
  drawnColumns,
  elementCentre,
  itemId,
  openDocument,
  readDocument,
  rowBox,
  waitForCaret,
  windowState,
  writeDocument,
} from "./document-window.mjs";

const home = makeHome();
const documentPath = join(home, "house.tvl");

let app;
let page;

before(async () => {
  writeDocument(documentPath, [
    ["Home", "root"],
    ["Kitchen", "Home"],
    ["Sink", "Kitchen"],
    ["Oven", "Kitchen", { finished: true }],
    ["Garden", "Home"],
    ["Work", "root"],
    ["Report", "Work"],
    ["Call", "Work", { finished: true }],
    ["Groceries", "root"],
    ["Errands", "root"],
    ["Bills", "root"],
  ]);
  app = await launch({ home, program: testBuildPath });
  page = app.page;
  await attachTestHarness(page);
  await openDocument(page, documentPath);
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

const rootRows = async () => (await drawnColumns(page))[0].rows;

/** The record on disk of the item with this text (the first, when copies share it). */
const onDisk = (text) => readDocument(documentPath).find((record) => record.text === text);

async function waitForDisk(check, what) {
  await waitFor(() => check(readDocument(documentPath)), { what: `the document on disk to ${what}` });
}

test("a click selects a row alone, shift extends the selection, control adds to it", async () => {
  const steps = [
    ["Home", [], ["Home"]],
    ["Groceries", ["Shift"], ["Home", "Work", "Groceries"]],
    ["Home", [], ["Home"]],
    ["Errands", ["Control"], ["Home", "Errands"]],
  ];
  for (const [row, holding, selection] of steps) {
    await clickRow(page, row, { holding });
    assert.deepEqual((await windowState(page)).selection, selection, `${holding.join("+")} click on ${row}`);
  }
  assert.deepEqual(await windowState(page), {
    context: "selection",
    selection: ["Home", "Errands"],
    path: ["Home"],
    editing: null,
  });
  assert.deepEqual(await rootRows(), [
    "Home:selected",
    "Work:none",
    "Groceries:none",
    "Errands:selected",
    "Bills:none",
  ]);
});

test("a double click edits the row; a press beside every row ends the editing and the text is saved", async () => {
  await clickRow(page, "Groceries", { count: 2 });
  assert.deepEqual(await windowState(page), {
    context: "edition",
    selection: ["Groceries"],
    path: ["Groceries"],
    editing: "Groceries",
  });
  assert.equal(
    await page.evaluate(() => document.activeElement.closest(".item")?.dataset.id),
    itemId("Groceries"),
  );
  await waitForCaret(page, "Groceries");
  await page.keyboard.type(" and milk");
  const lastRow = await rowBox(page, "Bills");
  await page.mouse.click(lastRow.x, lastRow.bottom + 150);
  assert.equal((await windowState(page)).context, "selection");
  await waitForDisk(() => onDisk("Groceries and milk") !== undefined, "hold the typed text");
  assert.equal(onDisk("Groceries and milk").id, itemId("Groceries"));
});

test("a drag onto a folder in another column moves the item into it, on disk too", async () => {
  for (const row of ["Home", "Kitchen", "Sink"]) await clickRow(page, row);
  assert.deepEqual((await windowState(page)).path, ["Home", "Kitchen", "Sink"]);
  const work = await rowBox(page, "Work");
  await dragTo(page, "Sink", work);
  await waitFor(async () => (await rootRows()).includes("Work:dragover-in"), { what: "the drop mark" });
  // The cursor over every row's text is the grabbing one, but over the dragged item's parents.
  const during = await page.evaluate(() => ({
    cursor: document.querySelector(".main-view").classList.contains("cursor-grabbing"),
    clone: document.querySelector(".drag-clone")?.innerText,
    rows: document.querySelectorAll(".columns-container .item-container .editor").length,
    otherTextCursors: [...document.querySelectorAll(".columns-container .item-container .editor")]
      .map((editor) => [editor.textContent, getComputedStyle(editor).cursor])
      .filter(([, cursor]) => cursor !== "grabbing"),
  }));
  assert.deepEqual(during, {
    cursor: true,
    clone: "Sink",
    rows: 9,
    otherTextCursors: [
      ["Home", "not-allowed"],
      ["Kitchen", "not-allowed"],
    ],
  });
  assert.equal((await windowState(page)).context, "drag");
  await page.mouse.up();

  await waitForDisk(() => onDisk("Sink").parent_id === itemId("Work"), "show Sink in Work");
  // After Work's last child, "Call" at "a1".
  assert.equal(onDisk("Sink").position, "a2");
  // The path opens to Work, whose column now holds the moved item: it is seen selected there,
  // and the next key acts on it.
  assert.deepEqual(await windowState(page), {
    context: "selection",
    selection: ["Sink"],
    path: ["Work"],
    editing: null,
  });
  const columns = await drawnColumns(page);
  assert.deepEqual(
    columns.map((column) => column.id),
    ["root", itemId("Work")],
  );
  assert.ok(columns[1].rows.includes("Sink:selected"), columns[1].rows.join());
  await page.keyboard.press("ArrowUp");
  assert.deepEqual((await windowState(page)).selection, ["Call"]);
});

test("with control held at the release, the drag copies the item instead of moving it", async () => {
  const target = await rowBox(page, "Home");
  await dragTo(page, "Errands", target);
  await page.keyboard.down("Control");
  await waitFor(() => page.evaluate(() => document.querySelector(".drag-clone-copy") !== null), {
    what: "the copy sign",
  });
  await page.mouse.up();
  await page.keyboard.up("Control");

  await waitForDisk(
    (records) => records.filter((record) => record.text === "Errands").length === 2,
    "hold a copy",
  );
  const copies = readDocument(documentPath).filter((record) => record.text === "Errands");
  assert.deepEqual(
    copies.map((record) => [record.id === itemId("Errands"), record.parent_id]),
    [
      [true, "root"],
      [false, itemId("Home")],
    ],
  );
  assert.deepEqual((await windowState(page)).selection, ["Errands"]);
});

/**
 * The program's windows shown straight on the screen's root: where the web view's own menu
 * would appear. The main window sits inside the window manager's frame.
 */
function popupWindows(display) {
  const children = execFileSync("xwininfo", ["-display", display, "-root", "-children"], {
    encoding: "utf8",
  });
  return [...children.matchAll(/^\s+(0x[0-9a-f]+) "[^"]*": \("tavelin" "Tavelin"\)/gm)]
    .map((match) => match[1])
    .filter((id) =>
      /Map State: IsViewable/.test(
        execFileSync("xwininfo", ["-display", display, "-id", id], { encoding: "utf8" }),
      ),
    );
}

async function rightClickRow(text) {
  // Whole pixels: the event's client coordinates are whole.
  const box = await rowBox(page, text);
  const [x, y] = [Math.round(box.x), Math.round(box.y)];
  await page.mouse.click(x, y, { button: "right" });
  await page.waitForSelector(".context-menu");
  return { x, y };
}

const mainEntries = () =>
  page.evaluate(() =>
    [...document.querySelectorAll(".context-menu .context-menu-entry")].map(
      (entry) => entry.querySelector(".context-menu-label").textContent,
    ),
  );

test("a right press opens the interface's own menu at the pointer, never the web view's", async () => {
  const display = await ensureDisplay();
  await clickRow(page, "Bills");
  await page.evaluate(() => {
    window.__contextMenuEvents = [];
    // Added last, so it sees what the interface's own listener did with the event.
    window.addEventListener("contextmenu", (event) =>
      window.__contextMenuEvents.push(event.defaultPrevented),
    );
  });
  const pointer = await rightClickRow("Groceries and milk");
  const menu = await page.evaluate(() => {
    const { left, top, width } = document.querySelector(".context-menu").getBoundingClientRect();
    return {
      left,
      top,
      width,
      inContainer: document.querySelector("#context-menu-container .context-menu") !== null,
    };
  });
  assert.deepEqual(menu, { left: pointer.x, top: pointer.y - 7, width: 250, inContainer: true });
  assert.deepEqual(await mainEntries(), [
    "Rename",
    "Create",
    "Copy",
    "Cut",
    "Paste",
    "Duplicate",
    "Move",
    "Delete",
  ]);
  assert.deepEqual(await page.evaluate(() => window.__contextMenuEvents), [true]);
  assert.deepEqual(popupWindows(display), []);
  // A right press outside the selection makes the pressed row the selection, which the menu acts on.
  assert.deepEqual(await windowState(page), {
    context: "contextmenu",
    selection: ["Groceries and milk"],
    path: ["Groceries and milk"],
    editing: null,
  });
});

test("the menu's Delete marks the selection while hovered and moves it to the trash on disk", async () => {
  const entry = await elementCentre(page, ".context-menu .context-menu-label", "Delete");
  await page.mouse.move(entry.x, entry.y);
  await waitFor(async () => (await rootRows()).includes("Groceries and milk:context-selection"), {
    what: "the selected row to be marked",
  });
  assert.ok((await rootRows()).includes("Bills:none"), "the row selected before is not marked");
  await page.mouse.click(entry.x, entry.y);
  await waitFor(() => page.evaluate(() => document.querySelector(".context-menu") === null), {
    what: "the menu to close",
  });
  await waitForDisk(() => onDisk("Groceries and milk").trashed, "show Groceries and milk in the trash");
  assert.equal(onDisk("Groceries and milk").parent_id, "trash");
  assert.ok(!(await rootRows()).some((row) => row.startsWith("Groceries and milk:")));
  assert.equal(onDisk("Bills").trashed ?? false, false);
});

test("the Create submenu's Create below adds an item after the pressed row and edits it", async () => {
  await rightClickRow("Work");
  const create = await elementCentre(page, ".context-menu .context-menu-label", "Create");
  await page.mouse.move(create.x, create.y);
  // The submenu opens once the pointer has rested on its entry.
  const below = await waitFor(
    () =>
      page.evaluate(() => {
        const entry = [...document.querySelectorAll(".context-submenu .context-menu-entry")].find(
          (candidate) => candidate.querySelector(".context-menu-label").textContent === "Create below",
        );
        if (!entry) return null;
        const { left, top, width, height } = entry.getBoundingClientRect();
        return { x: left + width / 2, y: top + height / 2 };
      }),
    { what: "the Create submenu" },
  );
  await page.mouse.move(below.x, below.y, { steps: 4 });
  await page.mouse.click(below.x, below.y);
  await waitFor(async () => (await windowState(page)).context === "edition", {
    what: "the new item's editing",
  });
  const state = await windowState(page);
  assert.equal(state.editing, "");
  assert.deepEqual((await rootRows()).slice(0, 3), ["Home:can-editing", "Work:can-editing", ":editing"]);
  assert.equal(await page.evaluate(() => document.querySelector(".context-menu")), null);
  await waitForDisk(
    (records) => records.some((record) => record.text === "" && record.parent_id === "root"),
    "hold the new item",
  );
  await page.keyboard.press("Escape");
});

test("a right press while editing saves the typed text, and Escape from the menu goes back to the editing", async () => {
  await clickRow(page, "Home", { count: 2 });
  await waitForCaret(page, "Home");
  await page.keyboard.type("s");
  await rightClickRow("Work");
  await waitForDisk(() => onDisk("Homes") !== undefined, "hold the text typed before the menu opened");
  await page.keyboard.press("Escape");
  await waitFor(() => page.evaluate(() => document.querySelector(".context-menu") === null), {
    what: "the menu to close",
  });
  assert.equal((await windowState(page)).editing, "Homes");
  // The keys reach the editor again with the caret where it was: typing goes on, and Escape
  // ends the editing.
  await waitForCaret(page, "Homes");
  await page.keyboard.type(" and garden");
  await page.keyboard.press("Escape");
  assert.equal((await windowState(page)).context, "selection");
  await waitForDisk(() => onDisk("Homes and garden") !== undefined, "hold the text typed after it");
});
