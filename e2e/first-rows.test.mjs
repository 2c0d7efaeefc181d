// The first rows of a document show while the rest of its text comes: a click given on them then,
// with the real mouse, selects at once; a key that changes the document takes effect once it is
// open.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { attachTestHarness, launch, makeHome, testBuildPath, waitFor, waitForEqual } from "./harness.mjs";
import { openHeldBack, readDocument, rowBox, windowState } from "./document-window.mjs";

const home = makeHome();
const path = join(home, "long.tvl");
const count = 2000;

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

test("a click on the first rows while the rest of the text comes selects the row, and Space finishes it at the open", async () => {
  const { text, firstPart } = await openHeldBack(page, path, count);
  await waitFor(() => page.evaluate(() => document.querySelector(".columns-container .item") !== null), {
    what: "the first rows",
  });
  assert.equal((await windowState(page)).context, "none");

  const first = await rowBox(page, "Task 0");
  await page.mouse.click(first.x, first.y);
  await waitForEqual(() => windowState(page), {
    context: "selection",
    selection: ["Task 0"],
    path: ["Task 0"],
    editing: null,
  });
  await page.keyboard.press("Space");
  assert.deepEqual(
    await page.evaluate(() => {
      const { store } = window.__TAVELIN_TEST__;
      return [store.file.currentFile, store.pool.items[0].finished];
    }),
    [null, false],
  );

  await page.evaluate((rest) => {
    window.__arriving.send(rest);
    window.__arriving.end();
  }, text.slice(firstPart.length));
  await waitFor(
    () => page.evaluate((path) => window.__TAVELIN_TEST__.store.file.currentFile === path, path),
    {
      what: "the document to be open",
    },
  );
  await waitForEqual(() => windowState(page), {
    context: "selection",
    selection: ["Task 0"],
    path: ["Task 0"],
    editing: null,
  });
  await waitForEqual(
    () =>
      readDocument(path)
        .filter((record) => record.finished)
        .map((record) => record.text),
    ["Task 0"],
    { what: "Task 0 finished in the file" },
  );
});
