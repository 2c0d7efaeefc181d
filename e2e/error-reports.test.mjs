// Error reports of both layers against a local stand-in of the service: the host's panics and the
// page's uncaught errors arrive only while the user consents, and the consent switch in the
// settings dialog changes that without a restart.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { attachTestHarness, launch, logDir, makeHome, testBuildPath, waitFor } from "./harness.mjs";
import { elementCentre, openDocument, writeDocument } from "./document-window.mjs";
import { startErrorReportStub } from "./error-report-stub.mjs";

// Each part of the file has projects of its own on the one stub.
const panicProjects = { host: "1", ui: "2" };
const windowProjects = { host: "3", ui: "4" };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

function launchWithStub(home, projects) {
  return launch({
    home,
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

describe("the host's panics", () => {
  for (const consent of [true, false]) {
    test(`a panic ${consent ? "with" : "without"} consent ${consent ? "arrives as one fatal event" : "sends nothing"}`, async () => {
      const home = makeHome();
      if (consent) {
        mkdirSync(settingsDir(home), { recursive: true });
        writeFileSync(settingsFile(home), JSON.stringify({ userAcceptedErrorReporting: { value: true } }));
      }
      const before = (await envelopesOf(panicProjects.host)).length;
      const app = await launchWithStub(home, panicProjects);
      try {
        const message = `index out of range at ${home}/plans/secret.tvl (${consent})`;
        // Later, so that this call has its answer before the main thread stops for the panic.
        await app.page.evaluate((message) => {
          setTimeout(() => void window.__TAVELIN__.invoke("test_panic", { message }), 100);
        }, message);
        const { code } = await app.exited;
        assert.equal(code, 101);
        const log = readFileSync(join(logDir(home), "logs.log"), "utf8");
        assert.match(
          log,
          /\[tavelin_lib::sentry\]\[DEBUG\] 🔍 SENTRY - Checking user preferences for event sending/,
        );
        const arrived = (await envelopesOf(panicProjects.host)).slice(before);
        if (!consent) {
          assert.match(log, /🔒 SENTRY - User has not consented: ignoring event/);
          await sleep(500);
          assert.deepEqual(await envelopesOf(panicProjects.host).then((all) => all.slice(before)), []);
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

  const consentSwitch = () => page.$(".settings-dialog-body [role=switch]");
  const switchShownOn = () =>
    page.evaluate(
      () =>
        document.querySelector(".settings-dialog-body [role=switch]").getAttribute("aria-checked") === "true",
    );

  async function openSettings() {
    await (await page.$(".main-menu-button")).click();
    await page.waitForSelector(".main-menu");
    const { x, y } = await elementCentre(page, ".main-menu-item", "Settings");
    await page.mouse.click(x, y);
    await page.waitForSelector(".settings-dialog-body [role=switch]");
  }

  async function startWindow() {
    app = await launchWithStub(home, windowProjects);
    page = app.page;
    await attachTestHarness(page);
    await openDocument(page, housePath);
  }

  /** Throws an uncaught error from a timer of the page. */
  const throwInPage = (message) =>
    page.evaluate((message) => {
      setTimeout(() => {
        throw new Error(message);
      });
    }, message);

  async function waitForUiEvent(marker) {
    return waitFor(
      async () => (await eventsOf(windowProjects.ui)).find((event) => eventText(event).includes(marker)),
      {
        what: `the event of "${marker}" at the stub`,
      },
    );
  }

  /** Waits long enough for a report that would be sent, then checks none names `marker`. */
  async function assertNoUiEvent(marker) {
    await sleep(2500);
    assert.equal(
      (await eventsOf(windowProjects.ui)).filter((event) => eventText(event).includes(marker)).length,
      0,
    );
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
    await throwInPage("first error, without consent");
    await sleep(2500);
    assert.deepEqual(await envelopesOf(windowProjects.ui), []);
  });

  test("turning the switch on stores the consent and the next error arrives, without a restart", async () => {
    await openSettings();
    assert.equal(await switchShownOn(), false);
    await (await consentSwitch()).click();
    await waitFor(switchShownOn, { what: "the switch to show on" });
    await waitFor(() => JSON.stringify(storedConsent(home)) === JSON.stringify({ value: true }), {
      what: "the consent in the settings file",
      timeout: 2000,
    });
    await page.keyboard.press("Escape");
    await waitFor(async () => (await page.$(".settings-dialog-body")) === null, {
      what: "the dialog to close",
    });

    await page.evaluate((path) => console.log("saving " + path), housePath);
    await throwInPage(`second error, with consent, in ${housePath}`);
    const event = await waitForUiEvent("second error");
    assert.equal(event.environment, "production");
    assert.match(event.release, /^[0-9a-f]{40}$/);
    assert.match(eventText(event), /second error, with consent, in <document>/);
    const text = JSON.stringify(event);
    assert.ok(!text.includes(housePath) && !text.includes("house.tvl"), "no document path in the event");
    assert.equal(event.user?.ip_address, undefined);
  });

  test("turning it off drops the next error", async () => {
    await openSettings();
    assert.equal(await switchShownOn(), true);
    await (await consentSwitch()).click();
    await waitFor(async () => !(await switchShownOn()), { what: "the switch to show off" });
    await waitFor(() => JSON.stringify(storedConsent(home)) === JSON.stringify({ value: false }), {
      what: "the refusal in the settings file",
      timeout: 2000,
    });
    await throwInPage("third error, consent withdrawn");
    await assertNoUiEvent("third error");
  });

  test("after a restart the switch shows the stored consent", async () => {
    await (await consentSwitch()).click();
    await waitFor(() => JSON.stringify(storedConsent(home)) === JSON.stringify({ value: true }), {
      what: "the consent in the settings file",
      timeout: 2000,
    });
    await app.stop();
    await startWindow();
    await openSettings();
    await waitFor(switchShownOn, { what: "the switch to show the stored consent" });
    await (await page.$(".files-dialog-close")).click();
    await waitFor(async () => (await page.$(".settings-dialog-body")) === null, {
      what: "the dialog to close",
    });
  });
});
