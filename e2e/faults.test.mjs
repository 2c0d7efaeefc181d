// The program under faults and hostile input: a page that opens windows, quit signals, saves
// that fail, documents that cannot be opened, and documents nested very deep.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { invoke, launch } from "./harness.mjs";

const running = [];
after(async () => {
  for (const app of running) {
    await app.stop();
    app.cleanup();
  }
});

async function start(options) {
  const app = await launch(options);
  running.push(app);
  return app;
}

test("window.open answers null at once and the page goes on", async () => {
  const app = await start({});
  // A page left waiting never answers: give it five seconds.
  const answer = await Promise.race([
    app.page.evaluate(() => String(window.open("https://example.invalid/", "_blank"))),
    new Promise((resolve) => setTimeout(() => resolve("no answer"), 5000)),
  ]);
  assert.equal(answer, "null");
  // The page still runs scripts and reaches the host.
  assert.deepEqual(await invoke(app.page, "get_startup_file", {}), { ok: true, value: null });
  assert.equal(await app.page.evaluate(() => location.href), "tavelin://localhost/index.html");
});
