// Menus, dialogs and column places with the real mouse and keys: the keys go back to the rows
// when a menu or dialog closes, a right press picks the row the menu acts on, and at every
// window width the main menu and every column of the open path can be reached with the mouse.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { attachTestHarness, launch, makeHome, testBuildPath, waitFor, waitForEqual } from "./harness.mjs";
import {
  clickRow,
  elementCentre,
  nextFrames,
  openDocument,
  readDocument,
  resizeWindow,
  rowBox,
  windowState,
  writeDocument,
} from "./document-window.mjs";

const home = makeHome();
const path = join(home, "tasks.tvl");

let app;
let page;

before(async () => {
  // Groceries › Bakery › Cake › Icing: a path four deep, with a row in the last column.
  writeDocument(path, [
    ["Milk", "root"],
    ["Bread", "root"],
    ["Eggs", "root"],
    ["Groceries", "root"],
    ["Bakery", "Groceries"],
    ["Cake", "Bakery"],
    ["Icing", "Cake"],
    ["Sugar", "Icing"],
  ]);
  app = await launch({ home, program: testBuildPath });
  page = app.page;
  await attachTestHarness(page);
  await resizeWindow(app, "maximized");
  await openDocument(page, path);
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

const selection = async () => (await windowState(page)).selection;

async function pressKey(key) {
  await page.keyboard.press(key);
  await nextFrames(page);
}

async function clickAt(selector, text) {
  const { x, y } = await elementCentre(page, selector, text);
  await page.mouse.click(x, y);
}

const gone = (selector) =>
  waitFor(async () => (await page.$(selector)) === null, { what: `${selector} to close` });

test("after a menu or a dialog closes, the arrow keys move the selection again", async () => {
  const cases = [
    {
      what: "the main menu closed with Escape",
      open: async () => {
        await (await page.$(".main-menu-button")).click();
        await page.waitForSelector(".main-menu");
      },
      close: async () => {
        await page.keyboard.press("Escape");
        await gone(".main-menu");
      },
    },
    {
      what: "the main menu closed by its button",
      open: async () => {
        await (await page.$(".main-menu-button")).click();
        await page.waitForSelector(".main-menu");
      },
      close: async () => {
        await (await page.$(".main-menu-button")).click();
        await gone(".main-menu");
      },
    },
    {
      what: "the settings dialog",
      open: async () => {
        await (await page.$(".main-menu-button")).click();
        await page.waitForSelector(".main-menu");
        await clickAt(".main-menu-item", "Settings");
        await page.waitForSelector(".settings-dialog-body");
      },
      close: async () => {
        await page.keyboard.press("Escape");
        await gone(".settings-dialog-body");
      },
    },
    {
      what: "the print dialog",
      open: async () => {
        await page.keyboard.down("Control");
        await page.keyboard.press("KeyP");
        await page.keyboard.up("Control");
        await page.waitForSelector(".print-dialog-body");
      },
      close: async () => {
        await page.keyboard.press("Escape");
        await gone(".print-dialog-body");
      },
    },
    {
      what: "the context menu",
      open: async () => {
        const row = await rowBox(page, (await selection())[0]);
        await page.mouse.click(row.x, row.y, { button: "right" });
        await page.waitForSelector(".context-menu");
      },
      close: async () => {
        await page.keyboard.press("Escape");
        await gone(".context-menu");
      },
    },
  ];
  await clickRow(page, "Milk");
  for (const { what, open, close } of cases) {
    await open();
    await close();
    await pressKey("ArrowDown");
    assert.deepEqual(await selection(), ["Bread"], `ArrowDown after ${what}`);
    await pressKey("ArrowUp");
    assert.deepEqual(await selection(), ["Milk"], `ArrowUp after ${what}`);
    assert.equal(await page.$(".main-menu"), null, `no main menu after ${what}`);
  }
});

test("a right press on a row outside the selection selects it, and the menu's Delete trashes that row", async () => {
  await clickRow(page, "Milk");
  const bread = await rowBox(page, "Bread");
  await page.mouse.click(bread.x, bread.y, { button: "right" });
  await page.waitForSelector(".context-menu");
  assert.deepEqual(await selection(), ["Bread"]);
  const stateOf = (text) =>
    page.evaluate(
      (text) =>
        [...document.querySelectorAll(".column-place .item-container")].find(
          (row) => row.querySelector(".editor").textContent === text,
        )?.dataset.state,
      text,
    );
  // While the menu is open the row it acts on looks selected, and the one before does not.
  assert.deepEqual([await stateOf("Bread"), await stateOf("Milk")], ["selected", "none"]);
  await clickAt(".context-menu .context-menu-label", "Delete");
  await gone(".context-menu");
  const trashed = () =>
    readDocument(path)
      .filter((record) => record.trashed)
      .map((record) => record.text);
  await waitForEqual(trashed, ["Bread"], { what: "Bread alone to be trashed" });

  // A right press on a row of a selection of two keeps both.
  await clickRow(page, "Milk");
  await clickRow(page, "Eggs", { holding: ["Shift"] });
  const eggs = await rowBox(page, "Eggs");
  await page.mouse.click(eggs.x, eggs.y, { button: "right" });
  await page.waitForSelector(".context-menu");
  assert.deepEqual(await selection(), ["Milk", "Eggs"]);
  await page.keyboard.press("Escape");
  await gone(".context-menu");
});

/** The ids of the drawn columns, left to right, by their parent's text ("root" for the root column). */
const drawnColumnNames = () =>
  page.evaluate(() => {
    const { pool } = window.__TAVELIN_TEST__.store;
    return [...document.querySelectorAll(".columns-container .column-place .column")].map(
      (column) => pool.getItemById(column.dataset.id)?.text ?? column.dataset.id,
    );
  });

// Icing is a row of Cake's column, the fourth; Icing's own column is the fifth.
for (const [width, shownAtIcing] of [
  [1100, ["root", "Bakery", "Cake"]],
  [700, ["root", "Cake"]],
  [400, ["Cake"]],
]) {
  test(`at ${width} px the main menu and the root column are reached with the mouse from four deep`, async () => {
    for (const text of ["Groceries", "Bakery", "Cake", "Icing"]) await clickRow(page, text);
    assert.deepEqual((await windowState(page)).path, ["Groceries", "Bakery", "Cake", "Icing"]);
    await resizeWindow(app, width);
    assert.deepEqual(await drawnColumnNames(), shownAtIcing);

    // The main menu's button is drawn and opens the menu.
    await (await page.$(".main-menu-button")).click();
    await page.waitForSelector(".main-menu");
    await page.keyboard.press("Escape");
    await gone(".main-menu");

    // The header's back button walks back past every column not drawn, down to the root column.
    const seen = new Set(await drawnColumnNames());
    for (
      let back = await page.$(".column-header-back");
      back !== null;
      back = await page.$(".column-header-back")
    ) {
      const before = JSON.stringify(await drawnColumnNames());
      await back.click();
      await waitFor(async () => JSON.stringify(await drawnColumnNames()) !== before, {
        what: "the column before",
      });
      for (const name of await drawnColumnNames()) seen.add(name);
    }
    assert.deepEqual([...seen].sort(), ["Bakery", "Cake", "Groceries", "root"]);
    assert.ok((await drawnColumnNames()).includes("root"));
    await clickRow(page, "Milk");
    assert.deepEqual(await windowState(page), {
      context: "selection",
      selection: ["Milk"],
      path: ["Milk"],
      editing: null,
    });
    await resizeWindow(app, "maximized");
  });
}
