// The program under faults and hostile input: a page that opens windows, quit signals, saves
// that fail, documents that cannot be opened, and documents nested very deep.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { invoke, launch, logDir, makeHome, readText, waitFor } from "./harness.mjs";

const dataDir = (home) => join(home, ".local", "share", "com.tavelin");
const settingsFile = (home) => join(dataDir(home), "configuration.json");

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

for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
  test(`${signal} quits as a normal exit: the settings are written and stale temporaries are gone`, async () => {
    const home = makeHome();
    mkdirSync(dataDir(home), { recursive: true });
    // Left by a run that was ended while it wrote the settings.
    writeFileSync(settingsFile(home) + ".tmp-Ab12Cd", '{"half');
    const app = await start({ home });
    await waitFor(() => !existsSync(settingsFile(home) + ".tmp-Ab12Cd"), {
      what: "the stale temporary to go",
    });
    const store = await invoke(app.page, "plugin:store|load", {
      path: "configuration.json",
      autoSave: false,
    });
    await invoke(app.page, "plugin:store|set", {
      rid: store.value,
      key: "printOption",
      value: { value: signal },
    });
    await app.browser.disconnect();
    app.child.kill(signal);
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    assert.deepEqual(JSON.parse(readText(settingsFile(home))).printOption, { value: signal });
    assert.deepEqual(
      readdirSync(dataDir(home)).filter((name) => name.includes(".tmp")),
      [],
    );
    assert.match(readText(join(logDir(home), "Tavelin.log")), /Signal \d+ received, quitting/);
  });
}
