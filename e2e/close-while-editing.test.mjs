// Closing the program's window while an item is edited keeps what was typed: the close waits
// for the interface to hand the text in and for its save to end, then the program ends normally.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import {
  attachTestHarness,
  ensureDisplay,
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
  windowState,
  writeDocument,
} from "./document-window.mjs";

const home = makeHome();
const documentPath = join(home, "close.tvl");

let app;

after(async () => {
  await app?.stop();
  app?.cleanup();
});

/** Closes the window as its close button does (the window manager asks it to); answers how the program ended. */
async function closeWindow() {
  const display = await ensureDisplay();
  execFileSync("wmctrl", ["-i", "-c", xWindowState(display).id], {
    env: { ...process.env, DISPLAY: display },
  });
  await waitFor(() => app.child.exitCode !== null || app.child.signalCode !== null, {
    what: "the program to exit",
  });
  return app.exited;
}

test("closing the window while an item is edited saves the typed text, then the program exits with 0", async () => {
  writeDocument(documentPath, [
    ["Groceries", "root"],
    ["Work", "root"],
  ]);
  app = await launch({ home, program: testBuildPath });
  await attachTestHarness(app.page);
  await openDocument(app.page, documentPath);
  await clickRow(app.page, "Groceries", { count: 2 });
  await nextFrames(app.page);
  await app.page.keyboard.type(" and milk");
  assert.equal((await windowState(app.page)).editing, "Groceries");

  assert.deepEqual(await closeWindow(), { code: 0, signal: null });
  assert.deepEqual(
    readDocument(documentPath).map((record) => record.text),
    ["Groceries and milk", "Work"],
  );
  // The interface answered: the host did not have to close the window on its own.
  assert.doesNotMatch(app.output(), /did not answer the close request/);
});

test("a page that does not answer the close does not keep the window open", async () => {
  await app?.stop();
  app = await launch({ home });
  // The page's script never returns, so it cannot hand anything in. It starts in the task after
  // this evaluation answers, so the close request surely finds the page busy.
  await app.page.evaluate(() => {
    setTimeout(() => {
      for (;;);
    }, 0);
  });
  assert.deepEqual(await closeWindow(), { code: 0, signal: null });
  assert.match(app.output(), /did not answer the close request in time/);
});
