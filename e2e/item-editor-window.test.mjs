// The item editor and the check-list clipboard in the program's own window: its web view's
// layout and caret, and its host clipboard. The editor's test page is put
// into the running page, where it reaches the real host.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { buildEditorPage, editorPageScript } from "./editor-page.mjs";
import { allowTestScripts, invoke, launch, waitFor } from "./harness.mjs";

const id = (letter) => letter.repeat(23) + "1";
const [A, B] = ["a", "b"].map(id);

let app;
let page;
let outDir;

before(async () => {
  outDir = await buildEditorPage();
  app = await launch();
  page = app.page;
  await allowTestScripts(page);
  await page.addScriptTag({ type: "module", content: editorPageScript(outDir) });
  await page.waitForFunction(() => window.harness !== undefined);
});

after(async () => {
  await app?.stop();
  app?.cleanup();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

const state = () => page.evaluate(() => window.harness.state());
const caret = () => page.evaluate(() => window.harness.caret());
const frames = () =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

async function press(key, times = 1) {
  for (let n = 0; n < times; n++) await page.keyboard.press(key);
  await frames();
}

// Saves go to a document in the program's own home folder.
const documentPath = () => join(app.home, "list.tvl");

test("editing moves between rows with the caret's column and stores the text", async () => {
  await page.evaluate(
    (items, options) => window.harness.load(items, options),
    [
      { id: A, text: "abcdef" },
      { id: B, text: "ghijklmnop" },
    ],
    { selection: [A], documentPath: documentPath() },
  );
  await press("Enter");
  assert.deepEqual(await caret(), { itemId: A, offset: 6 });
  await press("ArrowLeft", 3);
  await page.keyboard.type("X");
  await press("ArrowDown");
  assert.deepEqual(await caret(), { itemId: B, offset: 4 });
  await press("ArrowUp");
  assert.deepEqual(await caret(), { itemId: A, offset: 4 });
  await press("Escape");
  const { items, context } = await state();
  assert.equal(context, "selection");
  assert.equal(items.find((item) => item.id === A).text, "abcXdef");
});

test("the host's clipboard carries a copy and a Windows-style check list unchanged", async () => {
  await page.evaluate(
    (items, options) => window.harness.load(items, options),
    [
      { id: A, text: "top ✓ \u{1F600}", finished: true },
      { id: B, text: "child", parent: A },
    ],
    { selection: [A], documentPath: documentPath() },
  );
  await page.evaluate(() => window.harness.execute("CopyCommand", "CopyWithKeyboard"));
  await waitFor(async () => (await invoke(page, "plugin:clipboard-manager|read_text")).value !== "", {
    what: "the copy",
  });
  assert.deepEqual(await invoke(page, "plugin:clipboard-manager|read_text"), {
    ok: true,
    value: "- [x] top ✓ \u{1F600}\n  - [ ] child",
  });

  await invoke(page, "plugin:clipboard-manager|write_text", { text: "- [ ] one\r\n  - [X] two\r\n" });
  await page.evaluate(() => window.harness.execute("PasteCommand", "PasteWithKeyboard", {}));
  const pasted = await waitFor(
    async () => {
      const { items } = await state();
      return items.length === 4 && items;
    },
    { what: "the paste" },
  );
  const [, , one, two] = pasted;
  assert.deepEqual(
    [one.text, one.parent_id, two.text, two.parent_id, two.finished],
    ["one", "root", "two", one.id, true],
  );
});
