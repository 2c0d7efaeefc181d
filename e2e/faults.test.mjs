// The program under faults and hostile input: a page that opens windows, quit signals, saves
// that fail, documents that cannot be opened, and documents nested very deep.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, renameSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { itemId, openDocument, readDocument, writeDocument } from "./document-window.mjs";
import {
  attachTestHarness,
  ensureDisplay,
  invoke,
  launch,
  logDir,
  makeHome,
  programPath,
  readText,
  testBuildPath,
  waitFor,
} from "./harness.mjs";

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

test("a settings file nested 100,000 levels deep is moved aside and the program starts", async () => {
  const home = makeHome();
  mkdirSync(dataDir(home), { recursive: true });
  const text = '{"other": ' + "[".repeat(100000) + "]".repeat(100000) + "}";
  writeFileSync(settingsFile(home), text);
  const app = await start({ home });
  assert.deepEqual(await invoke(app.page, "get_startup_file", {}), { ok: true, value: null });
  assert.equal(readText(settingsFile(home) + ".broken"), text);
  assert.match(
    readText(join(logDir(home), "Tavelin.log")),
    /cannot be used \(it is nested deeper than 512 levels\)/,
  );
});

test("a page call nested 100,000 levels deep is refused and the host goes on", async () => {
  const app = await start({});
  const answer = await app.page.evaluate((depth) => {
    // The engine's own writer gives up long before such a depth; the bridge's text is made by
    // hand, as a hostile page could.
    const text = '{"rid": 1, "key": "k", "value": ' + "[".repeat(depth) + "]".repeat(depth) + "}";
    const write = JSON.stringify;
    JSON.stringify = () => {
      JSON.stringify = write;
      return text;
    };
    return window.__TAVELIN__.invoke("plugin:store|set", {}).then(
      (value) => ({ ok: true, value }),
      (error) => ({ ok: false, error }),
    );
  }, 100000);
  assert.deepEqual(answer, {
    ok: false,
    error: "invalid arguments for command `plugin:store|set`: it is nested deeper than 512 levels",
  });
  assert.deepEqual(await invoke(app.page, "get_startup_file", {}), { ok: true, value: null });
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

/** The ids of the X windows whose name is `title`. */
function windowsNamed(display, title) {
  try {
    return execFileSync("xdotool", ["search", "--name", `^${title}$`], {
      encoding: "utf8",
      env: { ...process.env, DISPLAY: display },
    })
      .split("\n")
      .filter(Boolean);
  } catch {
    return [];
  }
}

for (const [signal, command] of [
  ["SIGTERM", "plugin:dialog|open"],
  ["SIGINT", "plugin:dialog|save"],
  ["SIGHUP", "plugin:dialog|open"],
]) {
  test(`${signal} while the ${command} dialog is open cancels it and quits as a normal exit`, async () => {
    const home = makeHome();
    const app = await start({ home });
    const store = await invoke(app.page, "plugin:store|load", {
      path: "configuration.json",
      autoSave: false,
    });
    await invoke(app.page, "plugin:store|set", {
      rid: store.value,
      key: "printOption",
      value: { value: signal },
    });
    const title = `Pick a list ${signal}`;
    // The dialog's command answers only when the dialog closes; its answer is not awaited here.
    app.page
      .evaluate((command, title) => window.__TAVELIN__.invoke(command, { title }), command, title)
      .catch(() => {});
    const display = await ensureDisplay();
    await waitFor(() => windowsNamed(display, title).length > 0, { what: "the dialog on screen" });
    app.child.kill(signal);
    assert.deepEqual(await app.exited, { code: 0, signal: null }, app.output());
    assert.deepEqual(JSON.parse(readText(settingsFile(home))).printOption, { value: signal });
    assert.doesNotMatch(app.output(), /double free|free\(\)|Aborted|panic/);
  });
}

/** Changes an item's text in one committed transaction, as leaving the edit would. */
function updateText(page, id, text) {
  return page.evaluate(
    (id, text) => {
      const { store, commandMap } = window.__TAVELIN_TEST__;
      store.transactions.transaction(
        () => store.pool.getItemById(id).updateText(text),
        commandMap.ExitEditWithKeyboard,
      );
    },
    id,
    text,
  );
}

const alerts = (page) =>
  page.evaluate(() => [...document.querySelectorAll(".toast[role=alert]")].map((toast) => toast.textContent));
const saveLine = (page) =>
  page.evaluate(() => document.querySelector(".save-line")?.textContent.trim() ?? null);

test("a failed save stays in the window until a save succeeds, and closing then asks first", async () => {
  const home = makeHome();
  const lists = join(home, "lists");
  mkdirSync(lists);
  const path = join(lists, "plan.tvl");
  writeDocument(path, [["Milk", "root"]]);
  // The first question is answered "keep the window open"; the next one closes.
  const app = await start({ home, program: testBuildPath, env: { TAVELIN_TEST_CLOSE_ANSWERS: "k" } });
  await attachTestHarness(app.page);
  await openDocument(app.page, path);
  const milk = itemId("Milk");
  const savedText = async (text) =>
    waitFor(() => readDocument(path)[0].text === text, { what: `the file to hold ${text}` });

  await updateText(app.page, milk, "Milk 1");
  await savedText("Milk 1");
  renameSync(lists, lists + "-away");
  await updateText(app.page, milk, "Milk 2");
  const reason = "Could not save " + path + ": Parent directory does not exist: " + lists;
  await waitFor(async () => (await alerts(app.page)).length === 1, { what: "the failure in the window" });
  assert.deepEqual(await alerts(app.page), ["The document is not saved" + reason]);
  assert.equal(await saveLine(app.page), "Not saved");

  // A close while the last save failed asks; kept open, the program runs on.
  const log = join(logDir(home), "Tavelin.log");
  app.child.kill("SIGTERM");
  await waitFor(() => readText(log).includes("🚪 APP - The window stays open"), { what: "the question" });
  assert.match(
    readText(log),
    /Closing with unsaved changes: The last save failed: .*plan\.tvl: Parent directory/,
  );
  assert.equal(app.child.exitCode, null);

  // The next commit retries; its success clears the failure.
  renameSync(lists + "-away", lists);
  await updateText(app.page, milk, "Milk 3");
  await savedText("Milk 3");
  await waitFor(async () => (await alerts(app.page)).length === 0, { what: "the failure to go" });
  assert.match(await saveLine(app.page), /^Today, \d\d:\d\d$/);

  // Failing again, the close is answered "close anyway".
  renameSync(lists, lists + "-away");
  await updateText(app.page, milk, "Milk 4");
  await waitFor(async () => (await alerts(app.page)).length === 1, { what: "the failure in the window" });
  await app.browser.disconnect();
  app.child.kill("SIGTERM");
  assert.deepEqual(await app.exited, { code: 0, signal: null });
  assert.ok(readText(log).includes("🚪 APP - Closing anyway"));
  renameSync(lists + "-away", lists);
  assert.equal(readDocument(path)[0].text, "Milk 3");
});

// The page takes paths as text; the text of a name that is not UTF-8 would name another file.
test("a start-up document whose name or folder is not UTF-8 text is refused with that reason", async () => {
  for (const [what, folderName, argument] of [
    ["its name", "lists", "caf\\351.tvl"],
    ["its folder", "caf\\351", "plan.tvl"],
  ]) {
    const home = makeHome();
    const folder = join(home, folderName.replace("\\351", "\uFFFD"));
    // The same names as text: a program reading the replaced text would open these.
    mkdirSync(folder, { recursive: true });
    writeDocument(join(folder, argument.replace("\\351", "\uFFFD")), [["The wrong file", "root"]]);
    const bytes = (text) => `"$(printf '${text}')"`;
    const app = await start({
      home,
      program: "/bin/sh",
      args: [
        "-c",
        `mkdir -p ${bytes(join(home, folderName))} && cd ${bytes(join(home, folderName))} && exec "$0" ${bytes(argument)}`,
        programPath,
      ],
    });
    const expected = join(folder, argument.replace("\\351", "\uFFFD"));
    await waitFor(async () => (await alerts(app.page)).length === 1, { what: `the refusal for ${what}` });
    assert.deepEqual(await alerts(app.page), [
      "The document could not be opened" +
        `Could not open ${expected}: failed to read ${expected}: the file name is not UTF-8 text`,
    ]);
    assert.equal(
      await app.page.evaluate(() => document.body.textContent.includes("The wrong file")),
      false,
      what,
    );
    await app.stop();
  }
});

test("a document nested 1,000 levels deep opens, shows and saves an edit at the bottom", async () => {
  const home = makeHome();
  const deepPath = join(home, "deep.tvl");
  const depth = 1000;
  const ids = Array.from({ length: depth }, (_, level) => "deep" + String(level).padStart(20, "0"));
  writeFileSync(
    deepPath,
    JSON.stringify(
      ids.map((id, level) => ({
        id,
        parent_id: level === 0 ? "root" : ids[level - 1],
        position: "a0",
        text: "level " + level,
      })),
    ),
  );
  const flatPath = join(home, "flat.tvl");
  writeDocument(flatPath, [["Flat", "root"]]);
  const app = await start({ home });
  const pageErrors = [];
  app.page.on("pageerror", (error) => pageErrors.push(error.message));
  await attachTestHarness(app.page);
  await openDocument(app.page, deepPath);
  await app.page.evaluate(
    (bottom) => {
      const { store } = window.__TAVELIN_TEST__;
      store.ui.selectedItem(bottom);
      store.ui.openFolder(bottom);
    },
    ids[depth - 1],
  );
  await updateText(app.page, ids[depth - 1], "the bottom");
  await waitFor(() => readDocument(deepPath)[depth - 1].text === "the bottom", {
    what: "the edit to be saved",
  });
  await waitFor(
    () => app.page.evaluate(() => document.querySelectorAll(".columns-container .item").length > 0),
    {
      what: "the deep rows drawn",
    },
  );
  assert.deepEqual(pageErrors, []);
  // A later document opens in the same window.
  await openDocument(app.page, flatPath);
  assert.deepEqual(pageErrors, []);
});
