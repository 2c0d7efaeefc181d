// Quit signals at the moments a quit is hardest: in the first moments of the start, while a
// script of the page holds one of its dialogs, and while a print is drawn and sent. Each ends as
// a normal exit, with code 0, and loses nothing without a word.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, renameSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import {
  attachTestHarness,
  ensureDisplay,
  launch,
  logDir,
  makeHome,
  readText,
  startProgram,
  testBuildPath,
  waitFor,
  xWindowState,
} from "./harness.mjs";
import { itemId, openDocument, readDocument, updateText, writeDocument } from "./document-window.mjs";
import { startScheduler } from "./cups-scheduler.mjs";

const running = [];
after(async () => {
  for (const app of running) {
    await app.stop();
    app.cleanup();
  }
});

for (const [signal, delay] of [
  ["SIGTERM", 100],
  ["SIGINT", 150],
  ["SIGHUP", 400],
]) {
  test(`${signal} ${delay} ms after the start ends the program with exit code 0`, async () => {
    const app = await startProgram();
    running.push(app);
    // The moment of the signal is what is tested: it is sent by the clock, not after a marker.
    const sent = new Promise((resolve) =>
      setTimeout(() => resolve(app.child.kill(signal)), Math.max(0, app.startedAt + delay - Date.now())),
    );
    assert.equal(await sent, true);
    assert.deepEqual(await app.exited, { code: 0, signal: null }, app.output());
  });
}

test("a script's alert, confirm and prompt are answered at once, and a quit signal then exits with 0", async () => {
  const app = await launch();
  running.push(app);
  // A dialog left up would keep this evaluation from answering: bounded by the program's exit.
  const answers = await Promise.race([
    app.page.evaluate(() => {
      alert("up");
      return [confirm("sure?"), prompt("name?", "x")];
    }),
    app.exited.then(() => "exited"),
  ]);
  assert.deepEqual(answers, [false, null]);
  // One more left up as the signal comes: the quit does not wait on it, nor abort.
  void app.page.evaluate(() => setTimeout(() => alert("still up"), 0)).catch(() => {});
  await app.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  await app.browser.disconnect();
  app.child.kill("SIGTERM");
  assert.deepEqual(await app.exited, { code: 0, signal: null }, app.output());
  assert.doesNotMatch(app.output(), /free\(\)|Aborted|panic/);
});

test("SIGTERM 200 ms after Print on a 900-line ticket sends the whole job, or says that the print was dropped", async () => {
  const scheduler = await startScheduler();
  try {
    scheduler.addQueue("Kitchen");
    const home = makeHome();
    const documentPath = join(home, "tickets.tvl");
    writeDocument(documentPath, [
      ["Lines 900", "root"],
      ...Array.from({ length: 899 }, (_, i) => [`Task ${i} of 900`, "Lines 900"]),
    ]);
    const app = await launch({ home, program: testBuildPath, env: scheduler.env });
    running.push(app);
    await attachTestHarness(app.page);
    await openDocument(app.page, documentPath);
    await app.page.evaluate(async () => {
      const { configuration } = window.__TAVELIN_TEST__.store;
      await configuration.updateLastPrinter("Kitchen");
      await configuration.updatePrintOption("folder_or_task");
    });
    const print = async () => {
      await app.page.evaluate(
        (id) => window.__TAVELIN_TEST__.store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: [id] }),
        itemId("Lines 900"),
      );
      await app.page.waitForSelector(".print-dialog .print-dialog-print:not(:disabled)", { timeout: 60000 });
      await app.page.click(".print-dialog-print");
    };
    // The job as a print that nothing interrupts sends it.
    await print();
    await waitFor(() => scheduler.captured().length === 1, { what: "the first job", timeout: 60000 });
    const whole = scheduler.captured()[0];
    await app.page.waitForFunction(() => !document.querySelector(".print-dialog"), { timeout: 30000 });

    await print();
    // The moment of the signal is what is tested: it is sent by the clock, not after a marker.
    await new Promise((resolve) => setTimeout(resolve, 200));
    await app.browser.disconnect();
    app.child.kill("SIGTERM");
    assert.deepEqual(await app.exited, { code: 0, signal: null }, app.output());
    const log = join(logDir(home), "Tavelin.log");
    const dropped = () => /print under way was dropped/.test(readText(log));
    await waitFor(() => scheduler.captured().length === 2 || dropped(), {
      what: "the second job, or the word that it was dropped",
      timeout: 30000,
    });
    if (!dropped()) assert.ok(scheduler.captured()[1].equals(whole), "the queue received a part of the job");
  } finally {
    await scheduler.stop();
  }
});

const notices = (page) =>
  page.evaluate(() => [...document.querySelectorAll(".toast")].map((toast) => toast.textContent));

/** Closes the window as its close button does (the window manager asks it to). */
async function closeWindow() {
  const display = await ensureDisplay();
  execFileSync("wmctrl", ["-i", "-c", xWindowState(display).id], {
    env: { ...process.env, DISPLAY: display },
  });
}

// Each way a quit comes while the last save failed: the signals ask no one, and the window's
// close button asks, answered "close anyway" here.
const failedSaveQuits = [
  ["SIGTERM", (app) => app.child.kill("SIGTERM")],
  ["SIGINT", (app) => app.child.kill("SIGINT")],
  ["SIGHUP", (app) => app.child.kill("SIGHUP")],
  ["the window's close, answered close anyway", closeWindow],
  [
    "SIGTERM while the window's question is up",
    async (app) => {
      await closeWindow();
      const log = join(logDir(app.home), "Tavelin.log");
      await waitFor(() => readText(log).includes("Closing with unsaved changes"), { what: "the question" });
      app.child.kill("SIGTERM");
    },
    // No answer handed in: the window's own box asks.
    {},
  ],
];

for (const [quit, sendQuit, env = { TAVELIN_TEST_CLOSE_ANSWERS: "c" }] of failedSaveQuits) {
  test(`${quit} after a failed save ends the program within 5 s and keeps the unsaved text, named at the next start`, async () => {
    const home = makeHome();
    const lists = join(home, "lists");
    mkdirSync(lists);
    const path = join(lists, "plan.tvl");
    writeDocument(path, [
      ["Milk", "root"],
      ["Bread", "root"],
    ]);
    const app = await launch({ home, program: testBuildPath, env });
    running.push(app);
    await attachTestHarness(app.page);
    await openDocument(app.page, path);
    // The folder goes: the next save cannot be written.
    renameSync(lists, lists + "-away");
    await updateText(app.page, itemId("Milk"), "Milk and eggs");
    await waitFor(
      async () => (await notices(app.page)).some((text) => text.startsWith("The document is not saved")),
      {
        what: "the failed save in the window",
      },
    );
    await app.browser.disconnect();
    await sendQuit(app);
    const ended = await Promise.race([
      app.exited,
      new Promise((resolve) => setTimeout(() => resolve("still running after 5 s"), 5000)),
    ]);
    assert.deepEqual(ended, { code: 0, signal: null }, app.output());

    const log = readText(join(logDir(home), "Tavelin.log"));
    const kept = /Unsaved changes kept in (.*\.tvl)$/m.exec(log)?.[1];
    assert.ok(kept, "the log names the recovery file");
    assert.equal(join(kept, ".."), join(home, ".local", "share", "com.tavelin", "recovery"));
    assert.deepEqual(
      readDocument(kept).map((record) => record.text),
      ["Milk and eggs", "Bread"],
    );

    // The next start says where the changes are, once.
    renameSync(lists + "-away", lists);
    const next = await launch({ home, program: testBuildPath });
    running.push(next);
    await waitFor(async () => (await notices(next.page)).some((text) => text.includes(kept)), {
      what: "the notice of the recovery file",
    });
    assert.ok((await notices(next.page)).some((text) => text.includes(path) && text.includes(kept)));
    await next.stop();
    assert.equal(existsSync(kept), true);
    assert.equal(readdirSync(join(kept, "..")).filter((name) => name.endsWith(".tvl")).length, 1);
  });
}
