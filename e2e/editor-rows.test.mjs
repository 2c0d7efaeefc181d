// The item editor in a document's rows in the program's window: when the focus leaves it and
// comes back while its row is still edited (after the context menu, after another window was in
// front), its keys work again with its caret where it was; pasted text stays one line.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { join } from "node:path";
import {
  attachTestHarness,
  ensureDisplay,
  invoke,
  launch,
  makeHome,
  testBuildPath,
  waitFor,
  xWindowState,
} from "./harness.mjs";
import {
  clickRow,
  nextFrames,
  openDocument,
  readDocument,
  rowBox,
  waitForCaret,
  windowState,
  writeDocument,
} from "./document-window.mjs";

const home = makeHome();
const documentPath = join(home, "focus.tvl");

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

const texts = () => readDocument(documentPath).map((record) => record.text);
const waitForDisk = (text) =>
  waitFor(() => texts().includes(text), { what: `the document on disk to hold ${JSON.stringify(text)}` });

/** A fresh document of two rows, the first edited with the caret three characters in. */
async function editAfterThird() {
  writeDocument(documentPath, [
    ["Groceries", "root"],
    ["Work", "root"],
  ]);
  await openDocument(page, documentPath);
  await clickRow(page, "Groceries", { count: 2 });
  assert.equal((await windowState(page)).editing, "Groceries");
  await nextFrames(page);
  await page.keyboard.press("Home");
  for (let step = 0; step < 3; step++) await page.keyboard.press("ArrowRight");
}

/** Runs wmctrl on the test display; throws while what it names is not there. */
function wmctrl(display, ...args) {
  execFileSync("wmctrl", args, { env: { ...process.env, DISPLAY: display }, stdio: "ignore" });
}

test("after the context menu closes, the caret is back where it was in the edited text", async () => {
  await editAfterThird();
  await page.keyboard.type("X");
  const work = await rowBox(page, "Work");
  await page.mouse.click(work.x, work.y, { button: "right" });
  await waitFor(() => page.evaluate(() => document.activeElement?.closest(".context-menu") != null), {
    what: "the menu to take the focus",
  });
  await page.keyboard.press("Escape");
  await waitForCaret(page, "GroXceries", 4);
  await page.keyboard.type("Y");
  await page.keyboard.press("Escape");
  await waitForDisk("GroXYceries");
});

test("after another window was in front, the editor's keys work again with the caret where it was", async () => {
  await editAfterThird();
  await page.keyboard.type("X");
  const display = await ensureDisplay();
  const other = spawn("xmessage", ["in front"], {
    stdio: "ignore",
    env: { ...process.env, DISPLAY: display },
  });
  try {
    await waitFor(
      () => {
        try {
          wmctrl(display, "-a", "xmessage");
          return true;
        } catch {
          return false;
        }
      },
      { what: "the other window" },
    );
    await waitFor(() => page.evaluate(() => !document.hasFocus()), {
      what: "the program's window to lose the focus",
    });
    // The editor handed its text in as it lost the focus; the editing goes on.
    await waitForDisk("GroXceries");
    wmctrl(display, "-i", "-a", xWindowState(display).id);
    await waitFor(() => page.evaluate(() => document.hasFocus()), {
      what: "the program's window to take the focus back",
    });
  } finally {
    other.kill();
  }
  await waitForCaret(page, "GroXceries", 4);
  await page.keyboard.type("Y");
  // The arrow leaves the single line for the next row, and Escape ends the editing there.
  await page.keyboard.press("ArrowDown");
  assert.equal((await windowState(page)).editing, "Work");
  await page.keyboard.press("Escape");
  assert.equal((await windowState(page)).context, "selection");
  await waitForDisk("GroXYceries");
});

test("a paste keeps the text one line: each line break and tab becomes a blank", async () => {
  await editAfterThird();
  await invoke(page, "plugin:clipboard-manager|write_text", {
    text: "first line\nsecond\t\tline\r\nthird\r",
  });
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyV");
  await page.keyboard.up("Control");
  await page.keyboard.press("Escape");
  await waitForDisk("Grofirst line second  line third ceries");
});
