// The documents the host names, as the window shows them: the one of the command line at start,
// and those a second launch hands over, opened one after another.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { attachTestHarness, launch, logDir, makeHome, readText, testBuildPath, waitFor } from "./harness.mjs";

const home = makeHome();
const lists = join(home, "lists");
const startDoc = join(lists, "start.tvl");
const first = join(lists, "first.tvl");
const second = join(lists, "second.tvl");
const documentWith = (id, text) => JSON.stringify([{ id, parent_id: "root", position: "a0", text }]);

let app;
const consoleLines = [];

before(async () => {
  mkdirSync(lists, { recursive: true });
  writeFileSync(startDoc, documentWith("startitem000000000000001", "Start"));
  writeFileSync(first, documentWith("firstitem000000000000001", "First"));
  writeFileSync(second, documentWith("seconditem00000000000001", "Second"));
  app = await launch({ home, program: testBuildPath, args: [startDoc] });
  app.page.on("console", (message) => consoleLines.push(message.text()));
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

const pageText = () => app.page.evaluate(() => document.body.innerText);

// A later launch of the program with its own home and no display: it finds the running one
// through the runtime folder, hands its arguments over and ends.
function secondLaunch(args) {
  const launchHome = makeHome();
  const child = spawn(testBuildPath, args, {
    env: { PATH: process.env.PATH, HOME: launchHome, XDG_RUNTIME_DIR: join(home, "runtime") },
    stdio: "ignore",
  });
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
    child.once("exit", (code) => {
      clearTimeout(timer);
      rmSync(launchHome, { recursive: true, force: true });
      resolve(code);
    });
  });
}

test("the document named on the command line replaces the start screen once it is read", async () => {
  // The root column lists the document's item.
  await waitFor(
    () =>
      app.page.evaluate(
        () => document.querySelector(".columns-container .item .editor")?.textContent === "Start",
      ),
    { what: "the start-up document" },
  );
  assert.ok(!(await pageText()).includes("No File Open"));
});

test("a reload finds no start-up document pending and shows the start screen", async () => {
  const before = consoleLines.length;
  await attachTestHarness(app.page);
  // Once the host has answered the reloaded page, nothing more can open.
  await waitFor(() => /📄 APPLICATION - File found: None/.test(readText(join(logDir(home), "Tavelin.log"))), {
    what: "the reloaded page's question",
  });
  await waitFor(async () => (await pageText()).includes("No File Open"), { what: "the start screen" });
  assert.equal(await app.page.evaluate(() => window.__TAVELIN_TEST__.store.file.currentFile), null);
  assert.deepEqual(
    consoleLines.slice(before).filter((line) => line.startsWith("🎉")),
    [],
  );
});

test("a second launch naming two documents opens both in turn and leaves the second open", async () => {
  const before = consoleLines.length;
  assert.equal(await secondLaunch([first, second]), 0);
  await waitFor(
    async () =>
      app.page.evaluate((second) => window.__TAVELIN_TEST__.store.file.currentFile === second, second),
    { what: "the second document to be open" },
  );
  const state = await app.page.evaluate(() => {
    const { store } = window.__TAVELIN_TEST__;
    return {
      texts: store.pool.items.map((item) => item.text),
      recentFiles: [...store.configuration.recentFiles],
    };
  });
  assert.deepEqual(state, { texts: ["Second"], recentFiles: [second, first, startDoc] });
  assert.deepEqual(
    consoleLines.slice(before).filter((line) => line.startsWith("🎉")),
    [`🎉 Opening file: ${first}`, `🎉 Opening file: ${second}`],
  );
});
