// What a new user meets first, in the real window: the start screen's buttons reached with Tab,
// the native save dialog with a name typed without its extension, keys on a focused button
// while a row is selected, and the shortcuts panel scrolled with the wheel and its bar.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { attachTestHarness, ensureDisplay, launch, makeHome, testBuildPath, waitFor } from "./harness.mjs";
import { clickRow, elementCentre, openDocument, windowState, writeDocument } from "./document-window.mjs";

const home = makeHome();
const typedPath = join(home, "house");
const housePath = join(home, "house.tvl");
const tasksPath = join(home, "tasks.tvl");

let app;
let page;
let display;

before(async () => {
  writeDocument(tasksPath, [
    ["a", "root"],
    ["b", "root"],
  ]);
  // No preset dialog answers: the dialogs are the real ones, answered with X key presses.
  app = await launch({ home, cwd: home, program: testBuildPath });
  page = app.page;
  display = await ensureDisplay();
  await attachTestHarness(page);
  await page.waitForFunction(() => document.body.innerText.includes("No File Open"));
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

const xdotool = (...args) =>
  execFileSync("xdotool", args, { encoding: "utf8", env: { ...process.env, DISPLAY: display } });
/** The ids of the program's windows on the screen. */
const shownWindows = () => {
  try {
    return xdotool("search", "--onlyvisible", "--class", "tavelin").trim().split("\n").filter(Boolean);
  } catch {
    return []; // no window matches
  }
};
const focusedWindow = () => {
  try {
    return xdotool("getwindowfocus").trim();
  } catch {
    return null; // no window has the focus
  }
};
const currentFile = () => page.evaluate(() => window.__TAVELIN_TEST__.store.file.currentFile);

/** The focused element's text and whether it shows a focus ring. */
const focused = () =>
  page.evaluate(() => {
    const element = document.activeElement;
    const style = getComputedStyle(element);
    return {
      text: element.textContent.trim(),
      ring: style.outlineStyle !== "none" && style.outlineWidth !== "0px",
    };
  });

/** Presses Tab until the focused element satisfies `matches`. */
async function tabTo(matches, what) {
  for (let n = 0; n < 20; n++) {
    await page.keyboard.press("Tab");
    if (await page.evaluate(matches)) return;
  }
  throw new Error(`Tab never reached ${what}`);
}

/**
 * Waits for a window of the program other than `shownBefore` (ids) to hold the keyboard focus,
 * which it takes once the window manager has mapped it, then types into it; answers the ids
 * shown then.
 */
async function answerNewWindow(shownBefore, ...keys) {
  const shown = await waitFor(
    () => {
      const focused = focusedWindow();
      const now = shownWindows();
      return now.includes(focused) && !shownBefore.includes(focused) && now;
    },
    { what: "a dialog window with the keyboard focus" },
  );
  for (const key of keys) {
    if (key.type) xdotool("type", "--delay", "20", key.type);
    else xdotool("key", key.key);
  }
  return shown;
}

test("Enter on a start-screen button reached with Tab presses it; the save dialog adds .tvl to a typed name", async () => {
  await tabTo(() => document.activeElement.textContent.trim() === "New file", "New file");
  assert.deepEqual(await focused(), { text: "New file", ring: true });
  const before = shownWindows();
  // The dialog runs inside the key's handling: the press is answered once the dialog closes.
  const pressed = page.keyboard.press("Enter");
  await answerNewWindow(before, { type: typedPath }, { key: "Return" });
  await pressed;
  await waitFor(async () => (await currentFile()) === housePath, { what: "the new document" });
  assert.equal(readFileSync(housePath, "utf8"), "[]");
  assert.equal(existsSync(typedPath), false);
});

test("the save dialog asks before replacing the file named with the extension added", async () => {
  writeFileSync(housePath, "[1]");
  const before = shownWindows();
  // Answered once the dialog closes, as the dialog runs inside the page's call.
  const started = page.evaluate(() => {
    const { store, commandMap, NewFileCommand } = window.__TAVELIN_TEST__;
    store.commands.executeCommand(new NewFileCommand(commandMap.NewFileWithMouse));
  });
  const withDialog = await answerNewWindow(before, { type: typedPath }, { key: "Return" });
  // The question: house.tvl exists, although the typed name does not.
  await answerNewWindow(withDialog, { key: "alt+y" });
  await started;
  await waitFor(() => readFileSync(housePath, "utf8") === "[]", { what: "house.tvl to be replaced" });
  // The document becomes current once the host has answered the write, which comes after the file.
  await waitFor(async () => (await currentFile()) === housePath, { what: "the new document" });
});

test("Space on a button focused with Tab presses the button only, and a press on a row gives the keys back", async () => {
  await openDocument(page, tasksPath);
  await clickRow(page, "a");
  await tabTo(() => document.activeElement.querySelector(".fa-print") !== null, "the print button");
  assert.equal((await focused()).ring, true);
  await page.keyboard.press("Space");
  await waitFor(() => page.evaluate(() => window.__TAVELIN_TEST__.store.ui.printDialog.isOpen), {
    what: "the print dialog",
  });
  const finished = (text) =>
    page.evaluate(
      (text) => window.__TAVELIN_TEST__.store.pool.items.find((item) => item.text === text).finished,
      text,
    );
  assert.equal(await finished("a"), false);
  await page.keyboard.press("Escape");
  await waitFor(async () => (await windowState(page)).context === "selection", {
    what: "the dialog to close",
  });

  await clickRow(page, "b");
  await page.keyboard.press("Space");
  await waitFor(() => finished("b"), { what: "b to be finished" });
  assert.equal(await page.evaluate(() => window.__TAVELIN_TEST__.store.ui.printDialog.isOpen), false);
});

test("the shortcuts panel keeps its lines inside its height; the wheel and the bar reach every one", async () => {
  await page.keyboard.press("F1");
  await page.waitForSelector(".shortcuts-overlay .shortcut-row");
  const panel = () =>
    page.evaluate(() => {
      const box = document.querySelector(".shortcuts-overlay").getBoundingClientRect();
      const viewport = document.querySelector(".shortcuts-overlay .overscroll-contain");
      const seen = viewport.getBoundingClientRect();
      const rows = [...viewport.querySelectorAll(".shortcut-row")];
      const shown = (row) => {
        const { top, bottom } = row.getBoundingClientRect();
        return top >= seen.top - 0.5 && bottom <= seen.bottom + 0.5;
      };
      const thumb = document.querySelector(".shortcuts-overlay .scroll-thumb")?.getBoundingClientRect();
      return {
        lines: rows.length,
        inside: seen.bottom <= box.bottom && box.height <= 24 * 16 + 0.5,
        first: shown(rows[0]),
        last: shown(rows[rows.length - 1]),
        x: box.left + box.width / 2,
        y: box.top + box.height / 2,
        thumb: thumb && { x: thumb.left + thumb.width / 2, y: thumb.top + thumb.height / 2 },
        room: seen.bottom - (thumb?.bottom ?? seen.bottom),
      };
    });
  const start = await panel();
  assert.deepEqual([start.lines, start.inside, start.first, start.last], [27, true, true, false]);
  assert.ok(start.thumb, "a scroll bar while the lines overflow");

  await page.mouse.move(start.x, start.y);
  await page.mouse.wheel({ deltaY: 2000 });
  await waitFor(async () => (await panel()).last, { what: "the last line to scroll into the panel" });

  // Dragging the thumb back up to the top shows the first line again.
  const scrolled = await panel();
  await page.mouse.move(scrolled.thumb.x, scrolled.thumb.y);
  await page.mouse.down();
  await page.mouse.move(scrolled.thumb.x, scrolled.thumb.y - 400, { steps: 8 });
  await page.mouse.up();
  await waitFor(async () => (await panel()).first, { what: "the first line to come back" });
});

test("Ctrl+W with a row selected closes the document, as the main menu's Close file does", async () => {
  await page.keyboard.press("F1");
  await clickRow(page, "a");
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyW");
  await page.keyboard.up("Control");
  await waitFor(() => page.evaluate(() => document.body.innerText.includes("No File Open")), {
    what: "the start screen",
  });
  assert.equal(await currentFile(), null);
});
