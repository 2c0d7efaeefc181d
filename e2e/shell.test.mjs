import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  ensureDisplay,
  invoke,
  launch,
  logDir,
  makeHome,
  programPath,
  readText,
  waitFor,
  xWindowState,
} from "./harness.mjs";

const settingsDir = (home) => join(home, ".local", "share", "com.tavelin");
const settingsFile = (home) => join(settingsDir(home), "configuration.json");

function seedSettings(home, text) {
  mkdirSync(settingsDir(home), { recursive: true });
  writeFileSync(settingsFile(home), text);
}

// The text the store writes: members in key order at every level, two blanks a level, no final
// line feed.
function storeText(entries) {
  const sorted = (value) =>
    value && typeof value === "object" && !Array.isArray(value)
      ? Object.fromEntries(
          Object.keys(value)
            .sort()
            .map((key) => [key, sorted(value[key])]),
        )
      : Array.isArray(value)
        ? value.map(sorted)
        : value;
  return JSON.stringify(sorted(entries), null, 2);
}

const pageText = (page) => page.evaluate(() => document.body.innerText);

let app;
const seeded = {
  futureSetting: { value: { nested: [1, "é", {}], empty: [] } },
  lastPrinter: { value: "EPSON TM-T20" },
};

before(async () => {
  const home = makeHome();
  seedSettings(home, JSON.stringify(seeded));
  app = await launch({ home });
  await waitFor(async () => (await pageText(app.page)).includes("Tavelin v0.1.39 linux"), {
    what: "the version label",
  });
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

test("with no document open the window shows the start screen and the version label", async () => {
  const text = await pageText(app.page);
  for (const line of [
    "No File Open",
    "Create a new file or open an existing one",
    "New file",
    "Open file",
    "Tavelin v0.1.39 linux",
  ])
    assert.ok(text.includes(line), `${line} in ${JSON.stringify(text)}`);
  const page = await app.page.evaluate(() => ({
    lang: document.documentElement.lang,
    root: document.getElementById("root").className,
    background: getComputedStyle(document.body).backgroundColor,
    font: getComputedStyle(document.body).fontFamily,
    isolation: getComputedStyle(document.getElementById("root")).isolation,
  }));
  assert.deepEqual(page, {
    lang: "en",
    root: "Root",
    background: "rgb(27, 29, 33)",
    font: "InterVariable, sans-serif",
    isolation: "isolate",
  });
});

test("a reload sets the interface up again without a console error", async () => {
  const problems = [];
  const onConsole = (message) => {
    // The update check cannot reach the update server from the tests: that failure is logged by design.
    if (message.text().startsWith("Failed to check for updates:")) return;
    if (message.type() === "error" || message.type() === "warn") problems.push(message.text());
  };
  const onError = (error) => problems.push(String(error));
  app.page.on("console", onConsole);
  app.page.on("pageerror", onError);
  await app.page.reload();
  await waitFor(async () => (await pageText(app.page)).includes("Tavelin v0.1.39 linux"), {
    what: "the start screen after the reload",
  });
  app.page.off("console", onConsole);
  app.page.off("pageerror", onError);
  assert.deepEqual(problems, []);
});

test("the page's settings store is the one the interface opened, written shortly after a change", async () => {
  const opened = await invoke(app.page, "plugin:store|load", { path: "configuration.json", autoSave: false });
  assert.deepEqual(opened, { ok: true, value: 1 });
  assert.deepEqual(await invoke(app.page, "plugin:store|get", { rid: 1, key: "lastPrinter" }), {
    ok: true,
    value: { exists: true, value: { value: "EPSON TM-T20" } },
  });
  assert.equal(readText(settingsFile(app.home)), JSON.stringify(seeded), "opening writes nothing");
  await invoke(app.page, "plugin:store|set", { rid: 1, key: "printBreadcrumb", value: { value: false } });
  const expected = storeText({ ...seeded, printBreadcrumb: { value: false } });
  await waitFor(() => readText(settingsFile(app.home)) === expected, {
    timeout: 3000,
    what: "the settings file with the change and the unknown key",
  });
  assert.deepEqual(await invoke(app.page, "plugin:store|load", { path: "../outside.json" }), {
    ok: false,
    error: 'a settings file must be named by a plain file name in the data folder: "../outside.json"',
  });
});

test("a change made just before a normal exit reaches the file", async () => {
  await invoke(app.page, "plugin:store|set", {
    rid: 1,
    key: "printOption",
    value: { value: "folder_or_task" },
  });
  app.page.evaluate(() => window.__TAVELIN__.invoke("plugin:process|exit", { code: 0 })).catch(() => {});
  const { code } = await app.exited;
  assert.equal(code, 0);
  assert.deepEqual(JSON.parse(readText(settingsFile(app.home))).printOption, { value: "folder_or_task" });
});

test("a settings file that is not JSON is moved aside with a warning, and the program starts", async () => {
  const home = makeHome();
  seedSettings(home, '{"lastPrinter": {"value": "EPS');
  const broken = await launch({ home });
  try {
    await waitFor(async () => (await pageText(broken.page)).includes("No File Open"), {
      what: "the start screen",
    });
    assert.equal(existsSync(settingsFile(home)), false);
    assert.equal(readText(settingsFile(home) + ".broken"), '{"lastPrinter": {"value": "EPS');
    assert.match(
      readText(join(logDir(home), "Tavelin.log")),
      /\[tavelin_lib::settings_store\]\[WARN\] the settings file .*configuration\.json cannot be used \(it is not JSON text in UTF-8\); moved it to .*configuration\.json\.broken and going on with the defaults/,
    );
  } finally {
    await broken.stop();
    broken.cleanup();
  }
});

test("a page that never asks for the window gets it shown after five seconds, with the reason logged", async () => {
  const display = await ensureDisplay();
  const home = makeHome();
  const started = Date.now();
  // Scripts off: the interface never runs, as after a script error at start.
  const child = spawn(programPath, [], {
    env: {
      PATH: process.env.PATH,
      HOME: home,
      DISPLAY: display,
      QTWEBENGINE_DISABLE_SANDBOX: "1",
      QTWEBENGINE_CHROMIUM_FLAGS: "--disable-gpu --blink-settings=scriptEnabled=false",
    },
    stdio: "ignore",
  });
  try {
    await waitFor(() => existsSync(join(logDir(home), "Tavelin.log")), { what: "the log file" });
    assert.equal(xWindowState(display).viewable, false, "hidden while the page loads");
    await waitFor(() => xWindowState(display).viewable, { what: "the window", interval: 100 });
    assert.ok(Date.now() - started >= 4500, `shown after ${Date.now() - started} ms`);
    assert.match(
      readText(join(logDir(home), "Tavelin.log")),
      /\[WARN\] ⚠️ APPLICATION - The interface did not ask for the window within 5 seconds of loading the page; showing it/,
    );
  } finally {
    child.kill("SIGTERM");
  }
});
