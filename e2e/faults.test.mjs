// The program under faults and hostile input: a page that opens windows or sends calls nested
// very deep, quit signals (also while a file dialog is open), saves that fail, documents that
// cannot be opened or are named by bytes that are not text, documents nested very deep, a
// document opened through a link, two programs saving one document, and a long run's log.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import {
  existsSync,
  lstatSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  renameSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { once } from "node:events";
import { join } from "node:path";
import { itemId, openDocument, readDocument, updateText, writeDocument } from "./document-window.mjs";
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

// A setting that only the exit write puts on disk: its value tells that write ran.
async function storePrintOption(page, value) {
  const store = await invoke(page, "plugin:store|load", { path: "configuration.json", autoSave: false });
  await invoke(page, "plugin:store|set", { rid: store.value, key: "printOption", value: { value } });
}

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

// Ways a script of the page could take it to another document; each is cancelled, and the page
// goes on. The marker that the attempt was dealt with is the navigation the page heard of, or the
// policy's refusal of it.
const navigations = [
  ["a new location of about:blank", () => (location.href = "about:blank")],
  ["location.replace", () => location.replace("about:blank")],
  ["about:srcdoc", () => (location.href = "about:srcdoc")],
  ["another page of the program's own", () => location.assign("/index.html?other")],
  [
    "a refresh",
    () => {
      const refresh = document.createElement("meta");
      refresh.httpEquiv = "refresh";
      refresh.content = "0; url=about:blank";
      document.head.append(refresh);
    },
  ],
  [
    "a form",
    () => {
      const form = document.createElement("form");
      form.action = "about:blank";
      document.body.append(form);
      form.submit();
    },
  ],
  [
    "the page's own frame",
    () => {
      const frame = document.createElement("iframe");
      document.body.append(frame);
      frame.contentWindow.top.location.href = "about:blank";
    },
  ],
];

test("no script takes the page to another document", async () => {
  const app = await start({});
  for (const [name, navigate] of navigations) {
    const heard = await app.page.evaluate(
      (navigate) =>
        new Promise((resolve) => {
          window.__stillHere = true;
          navigation.addEventListener(
            "navigate",
            (event) => resolve(`navigate, cancelled: ${event.defaultPrevented}`),
            {
              once: true,
            },
          );
          document.addEventListener(
            "securitypolicyviolation",
            (event) => resolve(`refused: ${event.violatedDirective}`),
            {
              once: true,
            },
          );
          new Function("return (" + navigate + ")()")();
        }),
      String(navigate),
    );
    assert.match(heard, /cancelled: true|refused: form-action/, name);
    // A host answer later, the page is the same document, still at its address.
    assert.deepEqual(await invoke(app.page, "get_startup_file", {}), { ok: true, value: null }, name);
    assert.deepEqual(
      await app.page.evaluate(() => [window.__stillHere, location.href]),
      [true, "tavelin://localhost/index.html"],
      name,
    );
  }
});

test("window.open answers null at once in a frame of the page too", async () => {
  const app = await start({});
  const frames = [
    ["an empty frame", () => document.createElement("iframe")],
    [
      "a frame of its own text",
      () => {
        const frame = document.createElement("iframe");
        frame.srcdoc = "<p>frame</p>";
        return frame;
      },
    ],
  ];
  // A frame's window as a script reaches it: through its element, or through the page's list of
  // frames, which no element's property stands in front of.
  const reaches = [
    ["its element", (frame) => frame.contentWindow],
    ["frames[0]", () => frames[0]],
    ["window[0]", () => window[0]],
  ];
  for (const [name, makeFrame] of frames) {
    for (const [reachName, reach] of reaches) {
      const answer = await Promise.race([
        app.page.evaluate(
          (makeFrame, reach) =>
            new Promise((resolve) => {
              for (const old of document.querySelectorAll("iframe")) old.remove();
              const frame = new Function("return (" + makeFrame + ")()")();
              const frameWindow = new Function("return (" + reach + ")")();
              const ask = () =>
                resolve(String(frameWindow(frame).open("https://example.invalid/", "_blank")));
              document.body.append(frame);
              if (frame.srcdoc) frame.addEventListener("load", ask, { once: true });
              else ask();
            }),
          String(makeFrame),
          String(reach),
        ),
        // A frame left waiting never answers: give it five seconds.
        new Promise((resolve) => setTimeout(() => resolve("no answer"), 5000)),
      ]);
      assert.equal(answer, "null", `${name}, reached through ${reachName}`);
    }
  }
  assert.deepEqual(await invoke(app.page, "get_startup_file", {}), { ok: true, value: null });
});

/** A listener on loopback that counts the requests it gets and tells of each. */
async function countingListener() {
  const requests = [];
  const waiting = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(204, { "Access-Control-Allow-Origin": "*" }).end();
    for (const resolve of waiting.splice(0)) resolve();
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    nextRequest: () => new Promise((resolve) => waiting.push(resolve)),
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Every way a page can ask for an address: each settles once the attempt is over, reached or not.
const waysOut = [
  [
    "fetch",
    (url) =>
      fetch(url, { mode: "no-cors" }).then(
        () => "reached",
        (error) => String(error),
      ),
  ],
  [
    "image",
    (url) =>
      new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve("loaded");
        image.onerror = () => resolve("refused");
        image.src = url;
      }),
  ],
  [
    "style sheet",
    (url) =>
      new Promise((resolve) => {
        const link = Object.assign(document.createElement("link"), { rel: "stylesheet", href: url });
        link.onload = () => resolve("loaded");
        link.onerror = () => resolve("refused");
        document.head.append(link);
      }),
  ],
  [
    "font",
    (url) =>
      new FontFace("Probe", `url(${url})`).load().then(
        () => "loaded",
        (error) => String(error),
      ),
  ],
  [
    "frame",
    (url) =>
      new Promise((resolve) => {
        const frame = Object.assign(document.createElement("iframe"), { src: url });
        frame.onload = () => resolve("loaded");
        document.addEventListener("securitypolicyviolation", (event) => {
          if (event.effectiveDirective === "frame-src") resolve("refused");
        });
        document.body.append(frame);
      }),
  ],
  [
    "worker",
    (url) =>
      new Promise((resolve) => {
        const source = `fetch(${JSON.stringify(url)}, { mode: "no-cors" }).then(() => postMessage("reached"), (error) => postMessage(String(error)));`;
        const worker = new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
        worker.onmessage = (event) => resolve(event.data);
        worker.onerror = () => resolve("refused");
      }),
  ],
];

test("the page reaches no address but the error report endpoint's, by any way out", async () => {
  const other = await countingListener();
  const reports = await countingListener();
  try {
    const app = await start({
      program: testBuildPath,
      env: {
        TAVELIN_TEST_UI_ERROR_REPORT_DSN:
          reports.origin.replace("//", "//00000000000000000000000000000000@") + "/2",
      },
    });
    const reached = reports.nextRequest();
    const outcomes = await app.page.evaluate(
      async (ways, other, reports) => {
        const outcomes = {};
        for (const [name, way] of ways)
          outcomes[name] = await new Function("return (" + way + ")")()(`${other}/${name.replace(" ", "-")}`);
        // Sent after every attempt: once it is in, any of them that went out would be in too.
        await fetch(reports + "/after", { mode: "no-cors" });
        return outcomes;
      },
      waysOut.map(([name, way]) => [name, String(way)]),
      other.origin,
      reports.origin,
    );
    await reached;
    assert.deepEqual(other.requests, [], JSON.stringify(outcomes));
    assert.deepEqual(
      Object.keys(outcomes),
      waysOut.map(([name]) => name),
    );
    assert.ok(reports.requests.includes("/after"), reports.requests.join(", "));
  } finally {
    await other.close();
    await reports.close();
  }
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

test("the page writes files only through the atomic write, and stores only plain file names", async () => {
  const home = makeHome();
  const app = await start({ home });
  const target = join(home, "written.txt");
  const written = await invoke(app.page, "plugin:fs|write_text_file", { path: target, contents: "x" });
  assert.equal(written.ok, false);
  assert.equal(existsSync(target), false);
  const log = join(logDir(home), "Tavelin.log");
  for (const name of ["logs/Tavelin.log", "../configuration.json", "sub/other.json"]) {
    assert.deepEqual(await invoke(app.page, "plugin:store|load", { path: name, autoSave: false }), {
      ok: false,
      error: `a settings file must be named by a plain file name in the data folder: "${name}"`,
    });
  }
  assert.equal(existsSync(log), true, "the live log stays where it is");
  assert.deepEqual(
    readdirSync(dataDir(home)).filter((entry) => entry.includes(".broken")),
    [],
  );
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
    await storePrintOption(app.page, signal);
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
    await storePrintOption(app.page, signal);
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

const alerts = (page) =>
  page.evaluate(() => [...document.querySelectorAll(".toast[role=alert]")].map((toast) => toast.textContent));
const saveLine = (page) =>
  page.evaluate(() => document.querySelector(".save-line")?.textContent.trim() ?? null);

test("a failed save stays in the window until a save succeeds, and closing the window then asks first", async () => {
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
  await invoke(app.page, "plugin:window|destroy", {});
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

  // Failing again, a quit signal asks no one: the unsaved text goes to a recovery file.
  renameSync(lists, lists + "-away");
  await updateText(app.page, milk, "Milk 4");
  await waitFor(async () => (await alerts(app.page)).length === 1, { what: "the failure in the window" });
  await app.browser.disconnect();
  app.child.kill("SIGTERM");
  assert.deepEqual(await app.exited, { code: 0, signal: null });
  assert.ok(readText(log).includes("🚪 APP - Closing anyway"));
  renameSync(lists + "-away", lists);
  assert.equal(readDocument(path)[0].text, "Milk 3");
  const kept = /Unsaved changes kept in (.*\.tvl)$/m.exec(readText(log))?.[1];
  assert.equal(JSON.parse(readText(kept))[0].text, "Milk 4");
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
      "The document could not be opened" + `Could not open ${expected}: the file name is not UTF-8 text`,
    ]);
    assert.equal(
      await app.page.evaluate(() => document.body.textContent.includes("The wrong file")),
      false,
      what,
    );
    await app.stop();
  }
});

test("a document opened through a link is saved into the file it names, and the link stays", async () => {
  const home = makeHome();
  mkdirSync(join(home, "real"));
  mkdirSync(join(home, "links"));
  const real = join(home, "real", "plan.tvl");
  const link = join(home, "links", "plan.tvl");
  writeDocument(real, [["Milk", "root"]]);
  symlinkSync("../real/plan.tvl", link);
  const app = await start({ home, program: testBuildPath });
  await attachTestHarness(app.page);
  await openDocument(app.page, link);
  await updateText(app.page, itemId("Milk"), "Milk through the link");
  await waitFor(() => readDocument(real)[0].text === "Milk through the link", {
    what: "the edit in the file",
  });
  assert.equal(lstatSync(link).isSymbolicLink(), true);
  assert.equal(readlinkSync(link), "../real/plan.tvl");
  assert.deepEqual(readdirSync(join(home, "real")), ["plan.tvl"]);
  assert.deepEqual(readdirSync(join(home, "links")), ["plan.tvl"]);
});

test("two programs saving one document never leave a part of it on disk", async () => {
  const shared = join(makeHome(), "shared");
  mkdirSync(shared);
  const path = join(shared, "plan.tvl");
  // Long texts, so that a save takes a while and a cut file cannot pass for a whole one.
  const rows = Array.from({ length: 400 }, (_, n) => [`Item ${n} ` + "x".repeat(2000), "root"]);
  writeFileSync(
    path,
    JSON.stringify(
      rows.map(([text], n) => ({
        id: "item" + String(n).padStart(20, "0"),
        parent_id: "root",
        position: "a" + n,
        text,
      })),
    ),
  );
  const apps = [];
  for (let n = 0; n < 2; ++n) {
    const app = await start({ program: testBuildPath });
    await attachTestHarness(app.page);
    await openDocument(app.page, path);
    apps.push(app);
  }
  const ids = readDocument(path).map((record) => record.id);
  let reads = 0;
  let editing = true;
  // Each window is told when the other saved, and keeps its own version: both go on writing.
  let kept = 0;
  const edits = apps.map(async (app, n) => {
    for (let round = 0; editing; ++round) {
      await updateText(app.page, ids[n], `program ${n} round ${round}`);
      const keep = await app.page.$(".changed-elsewhere-keep");
      if (keep) {
        await keep.click().catch(() => undefined);
        ++kept;
      }
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  });
  const end = Date.now() + 10000;
  while (Date.now() < end) {
    const text = readFileSync(path, "utf8");
    let records;
    assert.doesNotThrow(() => (records = JSON.parse(text)), `read ${reads}: ${text.length} bytes`);
    assert.equal(records.length, rows.length, `read ${reads}`);
    ++reads;
    await new Promise((resolve) => setImmediate(resolve));
  }
  editing = false;
  await Promise.all(edits);
  for (const app of apps) {
    await app.page.$eval(".changed-elsewhere-keep", (button) => button.click()).catch(() => undefined);
    await waitFor(async () => (await app.page.$(".changed-elsewhere")) === null, {
      what: "the notice answered",
    });
    assert.deepEqual(await alerts(app.page), []);
  }
  assert.ok(reads > 100, `only ${reads} reads`);
  assert.ok(kept > 0, "neither window was told of the other's save");
});

test("the log stays bounded during a run, and a save's lines do not name the document", async () => {
  const home = makeHome();
  const path = join(home, "plan.tvl");
  writeDocument(path, [["Milk", "root"]]);
  const app = await start({ home, program: testBuildPath });
  await attachTestHarness(app.page);
  await openDocument(app.page, path);
  for (let edit = 1; edit <= 1000; ++edit) {
    await updateText(app.page, itemId("Milk"), `Milk ${edit}`);
    // Every tenth edit waits for its save, so that the run holds hundreds of saves.
    if (edit % 10 === 0)
      await waitFor(() => readDocument(path)[0].text === `Milk ${edit}`, { what: `edit ${edit} saved` });
  }
  for (const name of ["Tavelin.log", "logs.log"]) {
    const log = join(logDir(home), name);
    // The limit, and at most one line past it before the file is begun afresh.
    assert.ok(statSync(log).size <= 40000 + 4000, `${name} holds ${statSync(log).size} bytes`);
    assert.equal(readText(log).includes(path), false, `${name} names the document`);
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
  const app = await start({ home, program: testBuildPath });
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
