import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync, statSync } from "node:fs";
import { join } from "node:path";
import {
  launch,
  invoke,
  logDir,
  makeHome,
  readText,
  repoRoot,
  uiDist,
  waitFor,
  xWindowState,
  ensureDisplay,
} from "./harness.mjs";

// The version has one source, which a release changes.
const packageVersion = JSON.parse(readText(join(repoRoot, "package.json"))).version;

const LINE = /^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[[^\]]+\]\[(ERROR|WARN|INFO|DEBUG|TRACE)\] /;

let app;
let displayName;
let firstViewableLog;

before(async () => {
  displayName = await ensureDisplay();
  const home = makeHome();
  // Log files as a previous run left them: one at the limit, one just over it.
  mkdirSync(logDir(home), { recursive: true });
  writeFileSync(join(logDir(home), "Tavelin.log"), "x".repeat(39999) + "\n");
  writeFileSync(join(logDir(home), "logs.log"), "y".repeat(40000) + "\n");

  // Watch the X window from the start: when it first becomes viewable, the interface must
  // already have asked for it.
  let watching = true;
  const watcher = (async () => {
    while (watching) {
      if (xWindowState(displayName).viewable) {
        firstViewableLog = readText(join(logDir(home), "Tavelin.log"));
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  })();
  app = await launch({ home });
  await waitFor(() => firstViewableLog !== undefined, { what: "the window to be shown" });
  watching = false;
  await watcher;
});

after(async () => {
  await app?.stop();
  app?.cleanup();
});

test("the window is shown maximized, titled Tavelin, only after the interface asked", async () => {
  assert.match(firstViewableLog, /🪟 APPLICATION - Showing and focusing window/);
  const state = await waitFor(
    () => {
      const s = xWindowState(displayName);
      return s.maximized && s;
    },
    { what: "the maximized state" },
  );
  assert.equal(state.viewable, true);
  assert.equal(state.title, "Tavelin");
  // Restoring it from maximized gives the restore size.
  execFileSync("wmctrl", ["-i", "-r", state.id, "-b", "remove,maximized_vert,maximized_horz"], {
    env: { ...process.env, DISPLAY: displayName },
  });
  const restored = await waitFor(
    () => {
      const s = xWindowState(displayName);
      return !s.maximized && s.width === 800 && s.height === 600 && s;
    },
    { what: "the restore size" },
  );
  assert.equal(restored.viewable, true);
});

test("the bridge answers with its own rejection texts", async () => {
  const cases = [
    ["Print", {}, { ok: false, error: "Command Print not found" }],
    [
      "print",
      {},
      {
        ok: false,
        error: "invalid args `printer` for command `print`: command print missing required key printer",
      },
    ],
    [
      "print",
      { printer: "P", data: [256] },
      {
        ok: false,
        error: "invalid args `data` for command `print`: invalid value: integer `256`, expected u8",
      },
    ],
    [
      "print",
      { printer: "P", data: [1.5] },
      {
        ok: false,
        error: "invalid args `data` for command `print`: invalid type: floating point `1.5`, expected u8",
      },
    ],
    [
      "plugin:window|set_title",
      { title: "x" },
      { ok: false, error: "Command plugin:window|set_title not allowed by ACL" },
    ],
    ["plugin:app|version", undefined, { ok: true, value: packageVersion }],
    ["plugin:app|name", undefined, { ok: true, value: "Tavelin" }],
    ["plugin:app|identifier", undefined, { ok: true, value: "com.tavelin" }],
    ["show_window", {}, { ok: true, value: null }],
    ["show_window", { extra: 1 }, { ok: true, value: null }],
  ];
  for (const [name, args, expected] of cases)
    assert.deepEqual(await invoke(app.page, name, args), expected, name);
  assert.equal(await app.page.evaluate(() => window.__TAVELIN__.platform), "linux");
});

test("events reach listeners until they unsubscribe", async () => {
  const received = await app.page.evaluate(async () => {
    const { invoke, listen } = window.__TAVELIN__;
    const emit = (payload) => invoke("plugin:event|emit", { event: "probe", payload });
    // A second listener that stays: events arrive in the order they were sent, so once it hears
    // a payload, the first listener has had every event sent before it.
    const heardByMarker = [];
    const waiters = [];
    const markerHeard = (payload) =>
      new Promise((resolve) => {
        if (heardByMarker.includes(payload)) resolve();
        else waiters.push([payload, resolve]);
      });
    const seen = [];
    await emit("before");
    const unlisten = await listen("probe", (record) => seen.push(record.payload));
    const unlistenMarker = await listen("probe", (record) => {
      heardByMarker.push(record.payload);
      for (const [payload, resolve] of waiters) if (payload === record.payload) resolve();
    });
    await emit({ n: 1 });
    await emit("first done");
    await markerHeard("first done");
    unlisten();
    await emit("after");
    await emit("second done");
    await markerHeard("second done");
    unlistenMarker();
    return seen;
  });
  assert.deepEqual(received, [{ n: 1 }, "first done"]);
});

test("the page is served from the compiled-in table, byte for byte but for its policy first in the head", async () => {
  const served = await app.page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const request = new XMLHttpRequest();
        request.open("GET", "/index.html");
        request.onload = () => resolve(request.responseText);
        request.onerror = () => reject(new Error("request failed"));
        request.send();
      }),
  );
  const policy = /<head><meta http-equiv="Content-Security-Policy" content="([^"]*)">/;
  assert.match(served, policy);
  assert.equal(served.replace(policy, "<head>"), readText(join(uiDist, "index.html")));
  assert.equal(await app.page.evaluate(() => location.href), "tavelin://localhost/index.html");
});

test("the page cannot navigate away from its origin", async () => {
  // A script's navigation is cancelled in the page before it starts; its navigate event is the marker.
  const cancelled = await app.page.evaluate(
    () =>
      new Promise((resolve) => {
        navigation.addEventListener("navigate", (event) => resolve(event.defaultPrevented), { once: true });
        location.href = "http://127.0.0.1:9/";
      }),
  );
  assert.equal(cancelled, true);
  // One that no script of the page can stop, the browser's own (here from DevTools), is refused by
  // the host, which logs its answer; after it, the page is where it was.
  const log = join(logDir(app.home), "Tavelin.log");
  const refusals = () => readText(log).split("Refused a navigation away from the program's page").length - 1;
  const before = refusals();
  const devtools = await app.page.createCDPSession();
  await devtools.send("Page.navigate", { url: "http://127.0.0.1:9/" }).catch(() => {});
  await devtools.detach();
  await waitFor(() => refusals() === before + 1, { what: "the host to refuse the navigation" });
  assert.equal(await app.page.evaluate(() => location.href), "tavelin://localhost/index.html");
});

test("both log files hold the set-up lines in the line format, after the size rule", () => {
  for (const name of ["Tavelin.log", "logs.log"]) {
    const text = readText(join(logDir(app.home), name));
    const lines = text.split("\n");
    if (name === "Tavelin.log") assert.equal(lines[0], "x".repeat(39999), "a file of 40000 bytes is kept");
    else assert.notEqual(lines[0], "y".repeat(40000), "a file over 40000 bytes begins afresh");
    const records = lines.filter((line) => line.startsWith("["));
    for (const line of records) assert.match(line, LINE);
    const setup = records.filter(
      (line) => line.includes("[tavelin_lib::app]") || line.includes("[tavelin_lib::sentry]"),
    );
    assert.match(setup[0], /\]\[tavelin_lib::app\]\[INFO\] Setup$/);
    assert.deepEqual(
      setup.slice(0, 6).map((line) => line.replace(/^\[[^\]]+\]\[[^\]]+\]/, "")),
      [
        "[tavelin_lib::app][INFO] Setup",
        "[tavelin_lib::sentry][INFO] 📊 SENTRY - Initializing error reporting system",
        "[tavelin_lib::sentry][INFO] ✅ SENTRY - System initialized with preference checking",
        "[tavelin_lib::app][INFO] 🚀 APP - Application setup phase",
        "[tavelin_lib::app][INFO] 🖥️ APP - Windows/Linux configuration",
        "[tavelin_lib::app][INFO] 🏁 APP - Setup completed successfully",
      ],
    );
    assert.match(
      text,
      /\[tavelin_lib::commands::application\]\[INFO\] 🎯 APPLICATION - Window shown and focused successfully/,
    );
  }
  assert.ok(statSync(join(logDir(app.home), "logs.log")).size < 40000);
});
