// Error reports of both layers against a local stand-in of the service: the host's panics and the
// page's uncaught errors arrive only while the user consents, the consent switch in the settings
// dialog changes that without a restart and shows what is sent for every stored form of the
// consent, and no report names an item's text, a document or its folders. A report that must not
// arrive is waited for with a marker sent after it down the same path, never with a pause.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { attachTestHarness, launch, logDir, makeHome, testBuildPath, waitFor } from "./harness.mjs";
import { clickRow, elementCentre, openDocument, waitForCaret, writeDocument } from "./document-window.mjs";
import { startErrorReportStub } from "./error-report-stub.mjs";

const consentCases = JSON.parse(
  readFileSync(new URL("../tests/fixtures/consent-cases.json", import.meta.url), "utf8"),
);

// Each part of the file has projects of its own on the one stub.
const panicProjects = { host: "1", ui: "2" };
const windowProjects = { host: "3", ui: "4" };
const privacyProjects = { host: "5", ui: "6" };
const foreignFileProjects = { host: "7", ui: "8" };
const formProjects = (index) => ({ host: String(10 + 2 * index), ui: String(11 + 2 * index) });

const refusal = "🔒 SENTRY Frontend - Utilisateur n'a pas consenti : événement ignoré";
const acceptance = "✅ SENTRY Frontend - Utilisateur a consenti : envoi de l'événement";

const settingsDir = (home) => join(home, ".local", "share", "com.tavelin");
const settingsFile = (home) => join(settingsDir(home), "configuration.json");
const storedConsent = (home) =>
  existsSync(settingsFile(home))
    ? (JSON.parse(readFileSync(settingsFile(home), "utf8")).userAcceptedErrorReporting ?? null)
    : null;

let stub;

before(async () => {
  stub = await startErrorReportStub();
});

after(async () => {
  await stub?.stop();
});

function launchWithStub(home, projects, args = []) {
  return launch({
    home,
    args,
    program: testBuildPath,
    env: {
      TAVELIN_TEST_HOST_ERROR_REPORT_DSN: stub.dsn(projects.host),
      TAVELIN_TEST_UI_ERROR_REPORT_DSN: stub.dsn(projects.ui),
    },
  });
}

/** The envelopes that reached one project, each as its parsed header and items. */
async function envelopesOf(project) {
  return (await stub.received())
    .filter((request) => request.url.startsWith(`/api/${project}/envelope/`))
    .map((request) => ({ ...request.envelope, auth: request.auth, url: request.url }));
}

async function eventsOf(project) {
  return (await envelopesOf(project)).flatMap((envelope) =>
    envelope.items.filter((item) => item.type === "event").map((item) => item.payload),
  );
}

const eventText = (event) => event.exception?.values?.map((value) => value.value).join(" ") ?? event.message;

function storeConsent(home, stored) {
  mkdirSync(settingsDir(home), { recursive: true });
  writeFileSync(
    settingsFile(home),
    JSON.stringify(stored === undefined ? {} : { userAcceptedErrorReporting: stored }),
  );
}

/** The page's console lines from now on, as they come. */
function consoleLines(page) {
  const lines = [];
  page.on("console", (message) => lines.push(message.text()));
  return lines;
}

/** Resolves once the page's error reporter has started: it hooks the page's errors as it starts. */
const reporterStarted = (page) =>
  page.waitForFunction(() => typeof window.onerror === "function", { timeout: 15000 });

/**
 * Throws an uncaught error from a timer of the page, once its reporter has started: an error of a
 * script the test runs reaches the page's own listeners only as "Script error.", so one thrown
 * earlier could not be kept for it.
 */
async function throwInPage(page, message) {
  await reporterStarted(page);
  await page.evaluate((message) => {
    setTimeout(() => {
      throw new Error(message);
    });
  }, message);
}

/** Waits for the page's consent test to decide on the next report after line `from`; true when it sends. */
async function pageVerdict(lines, from) {
  const verdict = await waitFor(
    () => lines.slice(from).find((line) => line === refusal || line === acceptance),
    {
      what: "the page's consent test to decide",
    },
  );
  return verdict === acceptance;
}

async function waitForUiEvent(project, marker) {
  return waitFor(async () => (await eventsOf(project)).find((event) => eventText(event).includes(marker)), {
    what: `the event of "${marker}" at the stub`,
  });
}

/** Makes the host panic with `message`; resolves with the exit once the process has ended. */
async function panicHost(app, message) {
  // Later, so that this call has its answer before the main thread stops for the panic.
  await app.page.evaluate((message) => {
    setTimeout(() => void window.__TAVELIN__.invoke("test_panic", { message }), 100);
  }, message);
  return app.exited;
}

/** The consent switch of the settings dialog, opened from the main menu. */
function settingsOf(page) {
  const consentSwitch = () => page.$(".settings-dialog-body [role=switch]");
  const shownOn = () =>
    page.evaluate(
      () =>
        document.querySelector(".settings-dialog-body [role=switch]").getAttribute("aria-checked") === "true",
    );
  return {
    consentSwitch,
    shownOn,
    async open() {
      await page.waitForSelector(".main-menu-button");
      await (await page.$(".main-menu-button")).click();
      await page.waitForSelector(".main-menu");
      const { x, y } = await elementCentre(page, ".main-menu-item", "Settings");
      await page.mouse.click(x, y);
      await page.waitForSelector(".settings-dialog-body [role=switch]");
    },
    async close() {
      await page.keyboard.press("Escape");
      await waitFor(async () => (await page.$(".settings-dialog-body")) === null, {
        what: "the dialog to close",
      });
    },
  };
}

/**
 * Proves that the page sent no report of `dropped`, an error whose refusal its consent test has
 * logged: turns the switch on and sends a marker error down the same path. Reports leave in
 * order, so once the marker is in, one of `dropped` would be too. Leaves the dialog closed and the
 * consent stored as on.
 */
let markers = 0;
async function assertPageSentNothingBefore(app, project, dropped) {
  const settings = settingsOf(app.page);
  await settings.open();
  if (!(await settings.shownOn())) await (await settings.consentSwitch()).click();
  await waitFor(settings.shownOn, { what: "the switch to show on" });
  await waitFor(() => JSON.stringify(storedConsent(app.home)) === JSON.stringify({ value: true }), {
    what: "the consent in the settings file",
  });
  await settings.close();
  const marker = `marker ${++markers}`;
  await throwInPage(app.page, marker);
  await waitForUiEvent(project, marker);
  const received = await envelopesOf(project);
  const events = received.flatMap((envelope) => envelope.items.filter((item) => item.type === "event"));
  assert.deepEqual(
    events.map((item) => eventText(item.payload)).filter((text) => text.includes(dropped)),
    [],
  );
  // A session record made before the consent has no error yet: the start's own.
  const sessions = received.flatMap((envelope) => envelope.items.filter((item) => item.type === "session"));
  assert.deepEqual(
    sessions.filter((item) => item.payload.errors === 0),
    [],
    "no session record of the start",
  );
}

describe("the host's panics", () => {
  for (const consent of [true, false]) {
    test(`a panic ${consent ? "with" : "without"} consent ${consent ? "arrives as one fatal event" : "sends nothing"}`, async () => {
      const home = makeHome();
      if (consent) storeConsent(home, { value: true });
      const before = (await envelopesOf(panicProjects.host)).length;
      const app = await launchWithStub(home, panicProjects);
      try {
        const message = `index out of range at ${home}/plans/secret.tvl (${consent})`;
        // The process ends only after the service answered its report, or once the reporter
        // decided to send none: its exit comes after anything it sent.
        const { code } = await panicHost(app, message);
        assert.equal(code, 101);
        const log = readFileSync(join(logDir(home), "logs.log"), "utf8");
        assert.match(
          log,
          /\[tavelin_lib::sentry\]\[DEBUG\] 🔍 SENTRY - Checking user preferences for event sending/,
        );
        const arrived = (await envelopesOf(panicProjects.host)).slice(before);
        if (!consent) {
          assert.match(log, /🔒 SENTRY - User has not consented: ignoring event/);
          assert.deepEqual(arrived, []);
          return;
        }
        assert.match(log, /✅ SENTRY - User has consented: sending event/);
        assert.equal(arrived.length, 1);
        const [envelope] = arrived;
        assert.match(envelope.auth, /sentry_key=0123456789abcdef0123456789abcdef/);
        assert.deepEqual(
          envelope.items.map((item) => item.type),
          ["event"],
        );
        const event = envelope.items[0].payload;
        assert.equal(envelope.header.event_id, event.event_id);
        assert.deepEqual([event.level, event.platform, event.environment], ["fatal", "native", "production"]);
        assert.equal(event.exception.values[0].value, "index out of range at <document> (true)");
        const frames = event.exception.values[0].stacktrace.frames;
        assert.ok(frames.length > 3, `frames: ${JSON.stringify(frames)}`);
        assert.ok(frames.every((frame) => /^0x[0-9a-f]+$/.test(frame.instruction_addr)));
        assert.ok(event.debug_meta.images.some((image) => image.code_file.endsWith("/tavelin")));
        assert.ok(event.contexts.os.kernel_version);
        for (const field of ["user", "server_name", "request", "ip_address"])
          assert.equal(event[field], undefined, field);
        assert.ok(!JSON.stringify(event).includes(home), "the home folder is not in the event");
      } finally {
        await app.stop();
        app.cleanup();
      }
    });
  }
});

describe("the interface's errors and the consent switch", () => {
  const home = makeHome();
  const housePath = join(home, "house.tvl");
  let app;
  let page;
  let lines;
  let settings;

  async function startWindow() {
    app = await launchWithStub(home, windowProjects);
    page = app.page;
    await attachTestHarness(page);
    lines = consoleLines(page);
    settings = settingsOf(page);
    await openDocument(page, housePath);
  }

  before(async () => {
    writeDocument(housePath, [["Home", "root"]]);
    await startWindow();
  });

  after(async () => {
    await app?.stop();
    app?.cleanup();
  });

  test("without consent an uncaught error sends nothing at all, not even a session", async () => {
    const from = lines.length;
    await throwInPage(page, "first error, without consent");
    assert.equal(await pageVerdict(lines, from), false);
    await assertPageSentNothingBefore(app, windowProjects.ui, "first error");
    // Turned off again for the next test's first flip.
    await settings.open();
    await (await settings.consentSwitch()).click();
    await waitFor(async () => !(await settings.shownOn()), { what: "the switch to show off" });
    await waitFor(() => JSON.stringify(storedConsent(home)) === JSON.stringify({ value: false }), {
      what: "the refusal in the settings file",
    });
    await settings.close();
  });

  test("turning the switch on stores the consent and the next error arrives, without a restart", async () => {
    await settings.open();
    assert.equal(await settings.shownOn(), false);
    await (await settings.consentSwitch()).click();
    await waitFor(settings.shownOn, { what: "the switch to show on" });
    await waitFor(() => JSON.stringify(storedConsent(home)) === JSON.stringify({ value: true }), {
      what: "the consent in the settings file",
      timeout: 2000,
    });
    await settings.close();

    await page.evaluate((path) => console.log("saving " + path), housePath);
    await throwInPage(page, `second error, with consent, in ${housePath}`);
    const event = await waitForUiEvent(windowProjects.ui, "second error");
    assert.equal(event.environment, "production");
    assert.match(event.release, /^[0-9a-f]{40}$/);
    assert.match(eventText(event), /second error, with consent, in <document>/);
    const text = JSON.stringify(event);
    assert.ok(!text.includes(housePath) && !text.includes("house.tvl"), "no document path in the event");
    assert.equal(event.user?.ip_address, undefined);
  });

  test("turning it off drops the next error", async () => {
    await settings.open();
    assert.equal(await settings.shownOn(), true);
    await (await settings.consentSwitch()).click();
    await waitFor(async () => !(await settings.shownOn()), { what: "the switch to show off" });
    await waitFor(() => JSON.stringify(storedConsent(home)) === JSON.stringify({ value: false }), {
      what: "the refusal in the settings file",
      timeout: 2000,
    });
    await settings.close();
    const from = lines.length;
    await throwInPage(page, "third error, consent withdrawn");
    assert.equal(await pageVerdict(lines, from), false);
    await assertPageSentNothingBefore(app, windowProjects.ui, "third error");
  });

  test("after a restart the switch shows the stored consent", async () => {
    assert.deepEqual(storedConsent(home), { value: true });
    await app.stop();
    await startWindow();
    await settings.open();
    await waitFor(settings.shownOn, { what: "the switch to show the stored consent" });
    await (await page.$(".files-dialog-close")).click();
    await waitFor(async () => (await page.$(".settings-dialog-body")) === null, {
      what: "the dialog to close",
    });
  });
});

describe("what reports carry", () => {
  test("no item text, document name or folder name reaches the service from a click, typing, a page error or a panic", async () => {
    const home = makeHome();
    storeConsent(home, { value: true });
    const folder = join(home, "Larkspur Orchard Vellichor");
    mkdirSync(folder);
    const documentPath = join(folder, "Wintermoot plan.tvl");
    const itemText = "Call Quaggamire today";
    writeDocument(documentPath, [[itemText, "root"]]);
    const app = await launchWithStub(home, privacyProjects, [documentPath]);
    try {
      const { page } = app;
      await page.waitForSelector(".columns-container .item");
      // The reporter records the steps that lead to an error from its start on.
      await reporterStarted(page);
      await clickRow(page, itemText);
      await page.keyboard.press("Enter");
      await waitForCaret(page, itemText);
      await page.keyboard.type(" Quaggamire again");
      // The page still shows the text as the row's tooltip, from no attribute of any element.
      const { x, y } = await page.evaluate(() => {
        const { left, top, height } = document.activeElement.getBoundingClientRect();
        return { x: left + 4, y: top + height / 2 };
      });
      await page.mouse.move(x, y);
      await page.waitForFunction(() =>
        /^Call Quaggamire today\s+Quaggamire again$/.test(
          document.querySelector(".text-tooltip")?.textContent,
        ),
      );
      assert.deepEqual(
        await page.evaluate(() =>
          [...document.querySelectorAll("*")].flatMap((element) =>
            [...element.attributes]
              .filter((attribute) => attribute.value.includes("Quaggamire"))
              .map((attribute) => attribute.name),
          ),
        ),
        [],
      );
      await page.evaluate((path) => console.log("working on", path), documentPath);
      await throwInPage(page, `cannot save ${documentPath}`);
      await waitForUiEvent(privacyProjects.ui, "cannot save");
      const { code } = await panicHost(app, `cannot read ${documentPath}`);
      assert.equal(code, 101);
      const bodies = (await stub.received())
        .filter(({ url }) =>
          [privacyProjects.host, privacyProjects.ui].some((project) => url.startsWith(`/api/${project}/`)),
        )
        .map((request) => request.body);
      assert.equal((await eventsOf(privacyProjects.host)).length, 1, "the panic arrived");
      const events = await eventsOf(privacyProjects.ui);
      const breadcrumbs = events.flatMap((event) => event.breadcrumbs ?? []);
      assert.ok(
        breadcrumbs.some((crumb) => crumb.category === "ui.click") &&
          breadcrumbs.some((crumb) => crumb.category === "ui.input") &&
          breadcrumbs.some((crumb) => crumb.category === "console" && crumb.message.startsWith("working on")),
        `the click, the typing and the console line are among the breadcrumbs: ${JSON.stringify(breadcrumbs)}`,
      );
      for (const word of ["Quaggamire", "Wintermoot", "Larkspur", "Orchard", "Vellichor", home])
        for (const body of bodies)
          assert.ok(!body.toLowerCase().includes(word.toLowerCase()), `${word} in ${body}`);
    } finally {
      await app.stop();
      app.cleanup();
    }
  });
});

describe("a file that is not a document", () => {
  // Random bytes from a fixed seed, so that every run reads the same file.
  function seededBytes(length, seed) {
    const bytes = Buffer.alloc(length);
    let state = seed >>> 0;
    for (let at = 0; at < length; at += 4) {
      state ^= state << 13;
      state ^= state >>> 17;
      state ^= state << 5;
      bytes.writeUInt32LE(state >>> 0, at);
    }
    return bytes;
  }

  test("is refused at once with a short reason, the window answering, and none of its text reaches the service", async (t) => {
    const home = makeHome();
    storeConsent(home, { value: true });
    const documentPath = join(home, "plan.tvl");
    writeDocument(documentPath, [
      ["first", "root"],
      ["second", "root"],
    ]);
    const objectPath = join(home, "another program's.tvl");
    const items = Array.from({ length: 20000 }, (_, n) => ({ id: "x" + n, text: "Quaggamire errand " + n }));
    writeFileSync(objectPath, JSON.stringify({ version: 3, items }));
    const randomPath = join(home, "random.tvl");
    const random = seededBytes(100 * 1024 * 1024, 20261218);
    // Its first byte is no list's bracket nor a blank.
    random[0] = 0xc3;
    writeFileSync(randomPath, random);
    const app = await launchWithStub(home, foreignFileProjects);
    try {
      const { page } = app;
      const lines = consoleLines(page);
      await attachTestHarness(page);
      await reporterStarted(page);
      for (const [path, reason] of [
        [objectPath, "This is not a document: expected a list at the top"],
        [randomPath, "This is not a document: expected a list at the top"],
      ]) {
        // Opened afresh, nothing selected; the reopening is done once the last refusal is forgotten.
        await openDocument(page, documentPath);
        await waitFor(() => page.evaluate(() => window.__TAVELIN_TEST__.store.file.openFailure === null), {
          what: "the document opened again",
        });
        const opened = Date.now();
        await page.evaluate((path) => {
          const { store, commandMap, OpenFileCommand } = window.__TAVELIN_TEST__;
          store.commands.executeCommand(new OpenFileCommand(commandMap.OpenRecentFileWithCli, { path }));
        }, path);
        // A key pressed while the file is read is taken as it comes.
        await page.keyboard.press("End");
        const failure = await waitFor(
          () =>
            page.evaluate((path) => {
              const failure = window.__TAVELIN_TEST__.store.file.openFailure;
              return failure?.path === path && { ...failure };
            }, path),
          { what: "the refusal of " + path },
        );
        t.diagnostic(`${path} refused after ${Date.now() - opened} ms`);
        assert.equal(failure.path, path);
        assert.equal(failure.reason, reason);
        const toast = await waitFor(
          () => page.evaluate(() => document.querySelector(".toast[role=alert]")?.textContent ?? null),
          { what: "the toast" },
        );
        assert.equal(toast, "The document could not be openedCould not open " + path + ": " + reason);
        const state = await page.evaluate(() => {
          const { store } = window.__TAVELIN_TEST__;
          return {
            file: store.file.currentFile,
            selection: store.ui.selection.map((id) => store.pool.getItemById(id)?.text),
          };
        });
        assert.deepEqual(state, { file: documentPath, selection: ["second"] });
        await page.evaluate(() =>
          document.querySelectorAll(".toast[role=alert] .toast-close").forEach((close) => close.click()),
        );
      }
      await throwInPage(page, "after the foreign files");
      await waitForUiEvent(foreignFileProjects.ui, "after the foreign files");
      assert.deepEqual(
        lines.filter((line) => line.includes("Quaggamire")),
        [],
      );
      const bodies = (await stub.received())
        .filter(({ url }) => url.startsWith(`/api/${foreignFileProjects.ui}/`))
        .map((request) => request.body);
      assert.ok(bodies.length > 0);
      for (const body of bodies) assert.ok(!body.includes("Quaggamire"), body.slice(0, 2000));
    } finally {
      await app.stop();
      app.cleanup();
    }
  });
});

describe("the switch and what is sent agree for each stored form of the consent", () => {
  const forms = [
    "absent",
    "a wrapped true",
    "a bare true",
    "a wrapped text",
    "a wrapped number",
    "a wrapped false",
  ];
  forms.forEach((name, index) => {
    const { stored, consent } = consentCases.find((entry) => entry.case === name);
    const projects = formProjects(index);
    test(`stored as ${JSON.stringify(stored) ?? "nothing"}: the switch shows ${consent ? "on" : "off"} and reports ${consent ? "arrive" : "do not"}`, async () => {
      const home = makeHome();
      storeConsent(home, stored);
      const documentPath = join(home, "house.tvl");
      writeDocument(documentPath, [["Home", "root"]]);
      let app = await launchWithStub(home, projects, [documentPath]);
      try {
        const lines = consoleLines(app.page);
        const settings = settingsOf(app.page);
        await settings.open();
        assert.equal(await settings.shownOn(), consent, "the switch's position");
        await settings.close();

        const from = lines.length;
        await throwInPage(app.page, "page error of this form");
        assert.equal(await pageVerdict(lines, from), consent, "the page's verdict");
        if (consent) await waitForUiEvent(projects.ui, "page error of this form");
        else {
          await assertPageSentNothingBefore(app, projects.ui, "page error of this form");
          // The switch stored its own form: the host's reading of this one needs a start of its own.
          await app.stop();
          storeConsent(home, stored);
          app = await launchWithStub(home, projects, [documentPath]);
        }

        // The exit comes after anything the host sent.
        const { code } = await panicHost(app, "host panic of this form");
        assert.equal(code, 101);
        const panics = (await eventsOf(projects.host)).filter((event) =>
          eventText(event).includes("host panic"),
        );
        assert.equal(panics.length, consent ? 1 : 0, "the host's reports");
        const log = readFileSync(join(logDir(home), "logs.log"), "utf8");
        assert.match(
          log,
          consent ? /User has consented: sending event/ : /User has not consented: ignoring event/,
        );
      } finally {
        await app.stop();
        app.cleanup();
      }
    });
  });
});
