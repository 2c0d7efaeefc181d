// The program under faults and hostile input: a page that opens windows, quit signals, saves
// that fail, documents that cannot be opened, and documents nested very deep.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, renameSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { once } from "node:events";
import { join } from "node:path";
import { itemId, openDocument, readDocument, writeDocument } from "./document-window.mjs";
import {
  attachTestHarness,
  invoke,
  launch,
  logDir,
  makeHome,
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
  for (const [name, makeFrame] of frames) {
    const answer = await Promise.race([
      app.page.evaluate(
        (makeFrame) =>
          new Promise((resolve) => {
            const frame = new Function("return (" + makeFrame + ")()")();
            const ask = () => resolve(String(frame.contentWindow.open("https://example.invalid/", "_blank")));
            document.body.append(frame);
            if (frame.srcdoc) frame.addEventListener("load", ask, { once: true });
            else ask();
          }),
        String(makeFrame),
      ),
      // A frame left waiting never answers: give it five seconds.
      new Promise((resolve) => setTimeout(() => resolve("no answer"), 5000)),
    ]);
    assert.equal(answer, "null", name);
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

test("the page reaches no address but the error report endpoint's", async () => {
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
    const outcome = await app.page.evaluate(
      async (other, reports) => {
        const refused = await fetch(other + "/from-the-page", { mode: "no-cors" }).then(
          () => "reached",
          (error) => String(error),
        );
        // Sent after the refused one: once it is in, the first would have come too.
        await fetch(reports + "/after", { mode: "no-cors" });
        return refused;
      },
      other.origin,
      reports.origin,
    );
    await reached;
    assert.match(outcome, /TypeError/);
    assert.deepEqual(other.requests, []);
    assert.ok(reports.requests.includes("/after"), reports.requests.join(", "));
  } finally {
    await other.close();
    await reports.close();
  }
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
