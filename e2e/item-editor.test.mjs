// The item editor in a real browser: entering and leaving the editing, caret placement, the
// editor's keys and its capped plain-text paste. Runs the editor's test page in headless Chromium.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { openEditorPage } from "./editor-page.mjs";

const id = (letter) => letter.repeat(23) + "1";
const [A, B, C, D] = ["a", "b", "c", "d"].map(id);
// 16 px DejaVu Sans Mono in a 240 px row: about 24 characters a line.
const threeLines = "xxxxxxxxxxxxxxxxxxxx yyyyyyyyyyyyyyyyyyyy zzzzzzzzzz";

let browser;
before(async () => {
  browser = await openEditorPage();
});
after(() => browser?.close());

async function open(items, options = {}) {
  const page = await browser.newPage();
  await page.evaluate((items, options) => window.harness.load(items, options), items, options);
  return page;
}

const state = (page) => page.evaluate(() => window.harness.state());
const caret = (page) => page.evaluate(() => window.harness.caret());
const textOf = async (page, itemId) => (await state(page)).items.find((item) => item.id === itemId)?.text;
const editor = (page, itemId) => page.$(`.item-container[data-id="${itemId}"] .editor`);
// Caret placement waits for the next animation frame; two frames cover it.
const frames = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
// Creation starts its editing in a 0 ms timer.
const timers = (page) => page.evaluate(() => new Promise((done) => setTimeout(done, 10)));
const editable = (page) =>
  page.$$eval(".editor", (editors) => editors.map((element) => element.isContentEditable));

/** The ids of the rows whose text is editable. */
const editableIds = (page) =>
  page.$$eval(".editor", (editors) =>
    editors
      .filter((element) => element.isContentEditable)
      .map((element) => element.closest("[data-id]").dataset.id),
  );

async function press(page, key, modifiers = []) {
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  for (const modifier of modifiers.reverse()) await page.keyboard.up(modifier);
  await frames(page);
}

/** Starts editing `itemId` with the caret `offset` characters in. */
async function editAt(page, itemId, offset) {
  await page.evaluate((itemId) => {
    window.harness.execute("EnterEditCommand", "EnterEditWithKeyboard", {
      trigger: "ENTER_SELECTED_ITEM",
      itemId,
    });
  }, itemId);
  await frames(page);
  await page.evaluate(
    (itemId, offset) => {
      const element = document.querySelector(`.item-container[data-id="${itemId}"] .editor`);
      getSelection().collapse(element.firstChild ?? element, offset);
    },
    itemId,
    offset,
  );
}

describe("entering the editing", () => {
  const rows = [
    { id: A, text: "alpha" },
    { id: B, text: "beta" },
  ];
  const ways = [
    ["Enter on the selection", (page) => press(page, "Enter"), B, 4],
    ["F2 on the selection", (page) => press(page, "F2"), B, 4],
    [
      "a double click on a row",
      async (page) => {
        const box = await (await editor(page, A)).boundingBox();
        await page.mouse.click(box.x + 2, box.y + box.height / 2, { clickCount: 2 });
        await frames(page);
      },
      A,
      5,
    ],
    [
      "a new item from Enter in the editor",
      async (page) => {
        await press(page, "Enter");
        await press(page, "Enter");
        await timers(page);
        await frames(page);
      },
      undefined,
      0,
    ],
  ];
  for (const [way, enter, itemId, offset] of ways) {
    test(`by ${way}: focus in the row, caret at the end, only that row editable`, async () => {
      const page = await open(rows, { selection: [B] });
      assert.deepEqual(await editable(page), [false, false]);
      await enter(page);
      const { editingItemId, context, items } = await state(page);
      assert.equal(context, "edition");
      const edited = itemId ?? items.find((item) => item.id !== A && item.id !== B).id;
      assert.equal(editingItemId, edited);
      assert.deepEqual(await caret(page), { itemId: edited, offset });
      assert.deepEqual(await editableIds(page), [edited]);
      await page.close();
    });
  }

  test("Enter in a changed row stores its text as one step and edits a new row right below", async () => {
    const page = await open([{ id: A, text: "alpha" }, { id: B, text: "beta" }, { id: C }], {
      selection: [A],
    });
    await press(page, "Enter");
    await page.keyboard.type(" one");
    await press(page, "Enter");
    await timers(page);
    await frames(page);
    const { items, editingItemId, undoDepth } = await state(page);
    const created = items.find((item) => ![A, B, C].includes(item.id));
    assert.equal(editingItemId, created.id);
    assert.deepEqual(await caret(page), { itemId: created.id, offset: 0 });
    assert.equal(await textOf(page, A), "alpha one");
    assert.ok(created.position > "a0" && created.position < "a1", created.position);
    assert.equal(undoDepth, 2); // the creation, then the text
    await page.close();
  });
});

describe("leaving the editing and storing the text", () => {
  for (const [typed, stored] of [
    ["  two   words  ", "two words"],
    ["   ", ""],
  ]) {
    test(`Escape after typing ${JSON.stringify(typed)} over the text stores ${JSON.stringify(stored)}`, async () => {
      const page = await open([{ id: A, text: "old" }], { selection: [A] });
      await press(page, "Enter");
      await press(page, "a", ["Control"]);
      await page.keyboard.type(typed);
      await press(page, "Escape");
      const { context, undoDepth, editingItemId } = await state(page);
      assert.equal(await textOf(page, A), stored);
      assert.deepEqual([context, editingItemId, undoDepth], ["selection", null, 1]);
      assert.deepEqual(await editable(page), [false]);
      // The focus stays on the row, so Enter edits it again.
      await press(page, "Enter");
      assert.equal((await state(page)).editingItemId, A);
      await page.close();
    });
  }

  test("Escape without a change records nothing; Shift+Enter types nothing", async () => {
    const page = await open([{ id: A, text: "alpha" }], { selection: [A] });
    await press(page, "Enter");
    await press(page, "Enter", ["Shift"]);
    assert.equal(await page.$eval(".editor", (element) => element.innerText), "alpha");
    await press(page, "Escape");
    const { undoDepth, items } = await state(page);
    assert.deepEqual([undoDepth, items.length], [0, 1]);
    await page.close();
  });

  test("a window losing the focus stores the text and keeps the editing", async () => {
    const page = await open([{ id: A, text: "alpha" }], { selection: [A] });
    await press(page, "Enter");
    await page.keyboard.type("!");
    const other = await browser.newPage();
    await other.bringToFront();
    assert.equal(await textOf(page, A), "alpha!");
    assert.equal((await state(page)).editingItemId, A);
    await other.close();
    await page.close();
  });

  for (const offset of [0, 5, 7]) {
    test(`a press into another row's text moves the editing there, caret where pressed (${offset} in)`, async () => {
      const page = await open(
        [
          { id: A, text: "alpha" },
          { id: B, text: "beta gamma" },
        ],
        { selection: [A] },
      );
      await press(page, "Enter");
      await page.keyboard.type("!");
      // Just right of the left edge of the character at `offset`, in the row's text as drawn.
      const point = await page.$eval(
        `[data-id="${B}"] .editor`,
        (element, offset) => {
          const range = document.createRange();
          range.setStart(element.firstChild, offset);
          range.setEnd(element.firstChild, offset + 1);
          const box = range.getBoundingClientRect();
          return { x: box.left + 1, y: box.top + box.height / 2 };
        },
        offset,
      );
      await page.mouse.click(point.x, point.y);
      await frames(page);
      assert.equal((await state(page)).editingItemId, B);
      assert.deepEqual(await caret(page), { itemId: B, offset });
      assert.deepEqual(await editableIds(page), [B]);
      assert.equal(await textOf(page, A), "alpha!");
      await page.close();
    });
  }
});

describe("the arrows at the first and last line", () => {
  const rows = [
    { id: A, text: "abcdef" },
    { id: B, text: "ghijklmnop" },
    { id: C, text: "xy" },
    { id: D, text: threeLines },
  ];
  const moves = [
    ["ArrowDown from after the third of six characters", A, 3, "ArrowDown", [], B, 3],
    ["ArrowDown into a shorter row", B, 8, "ArrowDown", [], C, 2],
    ["ArrowDown from the end of a shorter row", A, 6, "ArrowDown", [], B, 6],
    ["ArrowUp with Shift", B, 3, "ArrowUp", ["Shift"], A, 3],
    ["ArrowUp with Control", B, 3, "ArrowUp", ["Control"], A, 3],
    ["ArrowUp at the first row", A, 2, "ArrowUp", [], A, 2],
    ["ArrowDown at the last row's last line", D, threeLines.length, "ArrowDown", [], D, threeLines.length],
    ["ArrowUp from the start", C, 0, "ArrowUp", [], B, 0],
  ];
  for (const [name, from, offset, key, modifiers, to, landing] of moves) {
    test(`${name} edits ${to === from ? "the same row" : "the next row"} at offset ${landing}`, async () => {
      const page = await open(rows, { selection: [from] });
      await editAt(page, from, offset);
      await press(page, key, modifiers);
      assert.equal((await state(page)).editingItemId, to);
      assert.deepEqual(await caret(page), { itemId: to, offset: landing });
      await page.close();
    });
  }

  test("ArrowUp from a single line into a row on three lines puts the caret on its third line", async () => {
    const page = await open(
      [
        { id: D, text: threeLines },
        { id: A, text: "abcdef" },
      ],
      { selection: [A] },
    );
    await editAt(page, A, 3);
    await press(page, "ArrowUp");
    assert.deepEqual(await caret(page), { itemId: D, offset: threeLines.indexOf("z") + 3 });
    await page.close();
  });

  test("inside a row on three lines the arrows move the caret through the text", async () => {
    const page = await open([{ id: A, text: "abcdef" }, { id: D, text: threeLines }, { id: B }], {
      selection: [D],
    });
    await editAt(page, D, 2);
    await press(page, "ArrowDown");
    const inside = await caret(page);
    assert.equal(inside.itemId, D);
    assert.ok(inside.offset > 20 && inside.offset < 42, String(inside.offset));
    await press(page, "ArrowUp");
    await press(page, "ArrowUp");
    assert.equal((await state(page)).editingItemId, A);
    await page.close();
  });
});

describe("pasting into the editor", () => {
  /** Sends a paste of these clipboard flavours to the focused editor. */
  const paste = (page, data) =>
    page.evaluate((data) => {
      const transfer = new DataTransfer();
      for (const [type, value] of Object.entries(data)) transfer.setData(type, value);
      document.activeElement.dispatchEvent(
        new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }),
      );
    }, data);
  const x = (n) => "x".repeat(n);
  const cases = [
    ["1500 characters into an empty row: the first 1000", "", [0, 0], x(1500), 1000],
    ["into 400 characters with 100 selected: 700", x(400), [100, 200], "y".repeat(1500), 1000],
    ["into 1000 characters: nothing", x(1000), [1000, 1000], "y", 1000],
    ["an emoji where one unit is left: nothing, not half of it", x(999), [999, 999], "\u{1F600}", 999],
  ];
  for (const [name, text, [start, end], pasted, length] of cases) {
    test(`pastes ${name}`, async () => {
      const page = await open([{ id: A, text }], { selection: [A] });
      await press(page, "Enter");
      await page.evaluate(
        (start, end) => {
          const run = document.querySelector(".editor").firstChild;
          if (run) getSelection().setBaseAndExtent(run, start, run, end);
        },
        start,
        end,
      );
      await paste(page, { "text/plain": pasted });
      await press(page, "Escape");
      assert.equal((await textOf(page, A)).length, length);
      await page.close();
    });
  }

  test("pastes formatted content as its plain text, at the caret", async () => {
    const page = await open([{ id: A, text: "ab" }], { selection: [A] });
    await editAt(page, A, 1);
    await paste(page, { "text/html": "<b>bold</b>", "text/plain": "bold" });
    assert.equal(await page.$eval(".editor", (element) => element.innerHTML.includes("<")), false);
    assert.deepEqual(await caret(page), { itemId: A, offset: 5 });
    await press(page, "Escape");
    assert.equal(await textOf(page, A), "aboldb");
    await page.close();
  });
});
