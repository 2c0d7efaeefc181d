// Updates in the real program (its test build, which trusts the test key and the tests' own
// authority): the check against a local HTTPS server, the download with its events, bounds and
// refusals, the end of the program on time, and the installation that replaces an installed copy
// and starts the new version; and the release build, which has no update server, off the network.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  rmSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import {
  attachTestHarness,
  ensureDisplay,
  invoke,
  launch,
  logDir,
  makeHome,
  programPath,
  repoRoot,
  startProgram,
  testBuildPath,
  waitFor,
} from "./harness.mjs";
import { releaseComment, sign, startUpdateServer } from "./update-server.mjs";
import {
  clickRow,
  nextFrames,
  openDocument,
  readDocument,
  windowState,
  writeDocument,
} from "./document-window.mjs";

let server;
let base;
let files;
const installer = Buffer.concat([Buffer.from("MZ"), Buffer.alloc(150000, 7)]);
const noUpdate = { version: "", date: null, body: null, available: false, installable: false };
const manifestPath = "/updates/linux-x86_64.json";

before(async () => {
  server = await startUpdateServer();
  base = `https://127.0.0.1:${server.port}/updates`;
  files = join(server.folder, "files");
  mkdirSync(files);
  writeFileSync(join(files, "good.exe"), installer);
  writeFileSync(join(files, "other.exe"), Buffer.from("MZ another installer"));
});

after(() => server?.stop());

const manifest = (platforms, extra = {}) => ({
  body: JSON.stringify({
    version: "0.1.40",
    notes: "Fixes",
    pub_date: "2025-06-01T14:05:07.250+02:00",
    platforms,
    ...extra,
  }),
});
const linuxEntry = (url, signature) => ({ "linux-x86_64": { url, signature } });
const goodSignature = () => sign(join(files, "good.exe"));

function launchWith(env, options = {}) {
  return launch({
    program: testBuildPath,
    env: { TAVELIN_TEST_UPDATE_CA: server.authority, TAVELIN_TEST_UPDATE_BASE: base, ...env },
    ...options,
  });
}

const check = (app) => invoke(app.page, "check_for_update", { target: "linux-x86_64" });
const install = (app) => invoke(app.page, "download_and_install_update", {});

// The network system calls of a trace that reach past this machine: any Internet address but
// loopback (or one the pattern cannot read), and any name server, loopback's included.
function outsideCalls(trace) {
  const address = /sin6?_port=htons\((\d+)\),.*?(?:inet_pton\(AF_INET6, |inet_addr\()"([^"]+)"/;
  return trace.split("\n").filter((line) => {
    if (!/sa_family=AF_INET6?\b/.test(line)) return false;
    const found = address.exec(line);
    if (!found) return true;
    const [, port, host] = found;
    return port === "53" || !(host.startsWith("127.") || host === "::1");
  });
}

test("the default release build makes no name lookup and no connection from start to quit", async () => {
  const home = makeHome();
  mkdirSync(join(home, "runtime"), { mode: 0o700 });
  const trace = join(home, "network.trace");
  // A network namespace of its own, with not even loopback up; strace sees each attempt anyway.
  const child = spawn(
    "unshare",
    ["-rn", "strace", "-f", "-qq", "-e", "trace=%network", "-o", trace, programPath],
    {
      env: {
        PATH: process.env.PATH,
        HOME: home,
        DISPLAY: await ensureDisplay(),
        XDG_RUNTIME_DIR: join(home, "runtime"),
        QTWEBENGINE_DISABLE_SANDBOX: "1",
        QTWEBENGINE_CHROMIUM_FLAGS: "--disable-gpu",
      },
      stdio: "ignore",
    },
  );
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  const log = join(logDir(home), "Tavelin.log");
  try {
    // The page asks for an update once it is mounted: past that, every start-up lookup is made.
    await waitFor(
      () =>
        existsSync(log) &&
        readFileSync(log, "utf8").includes(
          "UPDATER - This build has no update server: not checking for updates",
        ),
      { timeout: 30000, what: "the update check's line" },
    );
    // strace's only child is the program.
    const [pid] = readFileSync(`/proc/${child.pid}/task/${child.pid}/children`, "utf8").trim().split(" ");
    process.kill(Number(pid), "SIGTERM");
    assert.deepEqual(await exited, { code: 0, signal: null });
    const text = readFileSync(trace, "utf8");
    assert.match(text, /connect\(/, "the trace records the program's connections");
    assert.deepEqual(outsideCalls(text), []);
    assert.doesNotMatch(readFileSync(log, "utf8"), /not found|UPDATER - Checking for updates/);
  } finally {
    if (child.exitCode === null) child.kill("SIGKILL");
    rmSync(home, { recursive: true, force: true });
  }
});

test("the check: the server's answers and what the program keeps", async () => {
  server.setRoutes({ [manifestPath]: { status: 204 } });
  const app = await launchWith({});
  try {
    assert.deepEqual(await check(app), { ok: true, value: noUpdate });

    const url = `${base}/files/good.exe`;
    server.setRoutes({ [manifestPath]: manifest(linuxEntry(url, goodSignature())) });
    assert.deepEqual(await check(app), {
      ok: true,
      value: {
        version: "0.1.40",
        date: "2025-06-01 14:05:07.25 +02:00:00",
        body: "Fixes",
        available: true,
        installable: true,
      },
    });

    // Checks that find nothing or fail leave the stored update: the download still takes it.
    server.setRoutes({ [manifestPath]: { status: 204 } });
    assert.deepEqual(await check(app), { ok: true, value: noUpdate });
    server.setRoutes({ [manifestPath]: { status: 500 } });
    assert.equal((await check(app)).ok, false);
    assert.deepEqual(await install(app), {
      ok: false,
      error: "Installation error: `Download request failed with status: 404 Not Found`",
    });
    assert.deepEqual(await install(app), {
      ok: false,
      error: "No pending update. Please check for updates first.",
    });

    const rejections = [
      [
        manifest({ "windows-x86_64": { url, signature: "s" } }),
        "Error checking for updates: the platform `linux-x86_64` was not found on the response `platforms` object",
      ],
      [{ body: "<html>not json</html>" }, /^Error checking for updates: error decoding response body/],
      [{ status: 404 }, "Error checking for updates: Could not fetch a valid release JSON from the remote"],
      // Only an HTTPS download is offered, and only a version the log and the toast can hold.
      [
        manifest(linuxEntry(`http://127.0.0.1:${server.port}/updates/files/good.exe`, goodSignature())),
        "Error checking for updates: The download address must use a secure protocol like `https`.",
      ],
      [
        manifest(linuxEntry("file:///tmp/good.exe", goodSignature())),
        "Error checking for updates: The download address must use a secure protocol like `https`.",
      ],
      [
        manifest(linuxEntry(url, goodSignature()), { version: `0.1.40-${"a".repeat(5000)}` }),
        "Error checking for updates: the version is longer than 256 characters",
      ],
      [
        {
          body: JSON.stringify({
            version: "0.1.40",
            notes: "n".repeat(2 * 1024 * 1024),
            url,
            signature: "s",
          }),
        },
        "Error checking for updates: the manifest is larger than 1048576 bytes",
      ],
      [{ status: 500 }, "Error checking for updates: Could not fetch a valid release JSON from the remote"],
    ];
    for (const [route, error] of rejections) {
      server.setRoutes({ [manifestPath]: route });
      const answer = await check(app);
      assert.equal(answer.ok, false, JSON.stringify(route));
      if (error instanceof RegExp) assert.match(answer.error, error);
      else assert.equal(answer.error, error);
    }

    server.setRoutes({ [manifestPath]: manifest(undefined, { url, signature: goodSignature() }) });
    assert.equal((await check(app)).value?.available, true);

    // Build metadata does not make a release newer than the running one.
    server.setRoutes({
      [manifestPath]: manifest(linuxEntry(url, goodSignature()), { version: "0.1.39+build.5" }),
    });
    assert.deepEqual(await check(app), { ok: true, value: noUpdate });

    // The log names the manifest's size and digest, never its text.
    const log = readFileSync(join(logDir(app.home), "Tavelin.log"), "utf8");
    assert.match(log, /update response: \d+ bytes, SHA-256 [0-9a-f]{64}\n/);
    assert.doesNotMatch(log, /"notes"|nnnnnnnn/);
  } finally {
    await app.stop();
    app.cleanup();
  }
});

function closedPort() {
  return new Promise((resolve) => {
    const probe = createServer().listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

test("the check refuses a closed port, a plain-HTTP base without a request, and a wrong certificate", async () => {
  server.setRoutes({ [manifestPath]: manifest(linuxEntry(`${base}/files/good.exe`, "s")) });
  const cases = [
    [`https://127.0.0.1:${await closedPort()}/updates`, "Error checking for updates: Connection refused"],
    [
      `http://127.0.0.1:${server.port}/updates`,
      "Error setting endpoints: The configured updater endpoint must use a secure protocol like `https`.",
    ],
    [
      `https://127.0.0.1:${server.wrongNamePort}/updates`,
      /^Error checking for updates: .*The host name did not match any of the valid hosts for this certificate/,
    ],
  ];
  for (const [address, error] of cases) {
    const requestsBefore = server.requests().length;
    const app = await launchWith({ TAVELIN_TEST_UPDATE_BASE: address });
    try {
      const answer = await check(app);
      assert.equal(answer.ok, false, address);
      if (error instanceof RegExp) assert.match(answer.error, error);
      else assert.equal(answer.error, error);
      if (address.startsWith("http:")) assert.equal(server.requests().length, requestsBefore);
    } finally {
      await app.stop();
      app.cleanup();
    }
  }
});

// Subscribes the page to the download events; they collect in window.__updateEvents.
function followEvents(page) {
  return page.evaluate(() => {
    window.__updateEvents = [];
    return window.__TAVELIN__.listen("update-download-event", (record) =>
      window.__updateEvents.push(record.payload),
    );
  });
}

test("the download: its events in order, and each refusal answered while the program runs on", async () => {
  const url = `${base}/files/good.exe`;
  const app = await launchWith({
    TAVELIN_TEST_DOWNLOAD_STALL_MS: "1500",
    TAVELIN_TEST_DOWNLOAD_TIME_LIMIT_MS: "3000",
  });
  try {
    await followEvents(app.page);
    const attempt = async (route, signature = goodSignature(), { from = url, routes = {} } = {}) => {
      server.setRoutes({
        [manifestPath]: manifest(linuxEntry(from, signature)),
        "/updates/files/good.exe": route,
        ...routes,
      });
      assert.equal((await check(app)).value?.available, true);
      await app.page.evaluate(() => (window.__updateEvents = []));
      const answer = await install(app);
      assert.equal(app.child.exitCode, null, "the program still runs");
      return { answer, events: await app.page.evaluate(() => window.__updateEvents) };
    };

    const signed = await attempt({ file: "files/good.exe", pieces: 3 }, sign(join(files, "other.exe")));
    assert.deepEqual(signed.answer, {
      ok: false,
      error: "Installation error: The signature verification failed",
    });
    const { events } = signed;
    assert.deepEqual(events[0], { event: "Started", data: { content_length: installer.length } });
    assert.deepEqual(events.at(-1), { event: "Finished" });
    const progress = events.slice(1, -1);
    assert.ok(progress.length >= 2, JSON.stringify(events));
    assert.ok(progress.every((event) => event.event === "Progress"));
    assert.equal(
      progress.reduce((sum, event) => sum + event.data.chunk_length, 0),
      installer.length,
    );

    // A file signed for an older release or for another target is refused before it is asked for.
    for (const [version, target] of [
      ["0.1.30", "linux-x86_64"],
      ["0.1.40", "windows-x86_64"],
    ]) {
      const asked = server.requests().length;
      const comment = releaseComment(version, target);
      const mixed = await attempt({ file: "files/good.exe" }, sign(join(files, "good.exe"), { comment }));
      assert.deepEqual(mixed, {
        answer: {
          ok: false,
          error: `Installation error: the download is signed for another release ("${comment}", not "${releaseComment()}")`,
        },
        events: [],
      });
      assert.deepEqual(server.requests().slice(asked), [manifestPath]);
    }

    const oversized = await attempt({ headers: { "Content-Length": "600000000" } });
    assert.deepEqual(oversized, {
      answer: {
        ok: false,
        error:
          "Installation error: the download of 600000000 bytes is larger than the limit of 536870912 bytes",
      },
      events: [],
    });

    const stalled = await attempt({ file: "files/good.exe", stall_after: 10 });
    assert.deepEqual(stalled.answer, {
      ok: false,
      error: "Installation error: the download stalled: nothing arrived for 1500 ms",
    });
    assert.deepEqual(
      stalled.events.map((event) => event.event),
      ["Started", "Progress"],
    );

    // A steady drip keeps the stall limit from firing, but not the time limit.
    const dripping = await attempt({ file: "files/good.exe", drip: 0.5 });
    assert.deepEqual(dripping.answer, {
      ok: false,
      error: "Installation error: the download did not end within 3 s",
    });

    // HTTPS redirects are followed a few hops; a redirect anywhere else is refused.
    const hop = (path, to) => ({ [`/updates/files/${path}`]: { status: 302, headers: { Location: to } } });
    const redirected = await attempt({ file: "files/good.exe" }, sign(join(files, "other.exe")), {
      from: `${base}/files/first`,
      routes: { ...hop("first", `${base}/files/second`), ...hop("second", url) },
    });
    assert.deepEqual(redirected.answer, {
      ok: false,
      error: "Installation error: The signature verification failed",
    });
    assert.deepEqual(redirected.events.at(-1), { event: "Finished" });
    const plain = await attempt({ file: "files/good.exe" }, goodSignature(), {
      from: `${base}/files/first`,
      routes: hop("first", `http://127.0.0.1:${server.port}/updates/files/good.exe`),
    });
    assert.deepEqual(plain, {
      answer: {
        ok: false,
        error:
          "Installation error: the server redirected the request to an address that does not use `https`",
      },
      events: [],
    });
    const circle = await attempt({ file: "files/good.exe" }, goodSignature(), {
      from: `${base}/files/first`,
      routes: { ...hop("first", `${base}/files/second`), ...hop("second", `${base}/files/first`) },
    });
    assert.deepEqual(circle, {
      answer: { ok: false, error: "Installation error: the server redirected the request more than 5 times" },
      events: [],
    });

    // On Linux an installer for Windows cannot start; the user sees why.
    const started = await attempt({ file: "files/good.exe" });
    assert.match(started.answer.error ?? "", /^Installation error: .+/);
    assert.equal(started.events.at(-1)?.event, "Finished");
    assert.deepEqual(await invoke(app.page, "plugin:app|version", {}), { ok: true, value: "0.1.39" });
  } finally {
    await app.stop();
    app.cleanup();
  }
});

// The host process's resident memory, in bytes.
function residentBytes(pid) {
  return Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) * 1024;
}

test("an endless manifest or redirect is cut off at its bound and takes no memory to speak of", async () => {
  server.setRoutes({ [manifestPath]: { status: 204 } });
  const app = await launchWith({ TAVELIN_TEST_MANIFEST_TIME_LIMIT_MS: "3000" });
  try {
    assert.deepEqual(await check(app), { ok: true, value: noUpdate });
    const before = residentBytes(app.child.pid);
    const grownBy = () => residentBytes(app.child.pid) - before;
    server.setRoutes({ [manifestPath]: { body: '{"version": "0.1.40", "notes": "', endless: true } });
    assert.deepEqual(await check(app), {
      ok: false,
      error: "Error checking for updates: the manifest is larger than 1048576 bytes",
    });
    assert.ok(grownBy() < 50 * 1024 * 1024, `the host grew by ${grownBy()} bytes`);

    // A redirect whose body never ends is followed at once, its body unread.
    const endlessHop = (to) => ({ status: 302, headers: { Location: to }, body: "", endless: true });
    server.setRoutes({
      [manifestPath]: endlessHop(`${base}/final.json`),
      "/updates/final.json": { status: 204 },
    });
    assert.deepEqual(await check(app), { ok: true, value: noUpdate });
    assert.ok(grownBy() < 50 * 1024 * 1024, `the host grew by ${grownBy()} bytes`);
    server.setRoutes({
      [manifestPath]: manifest(linuxEntry(`${base}/files/hop`, goodSignature())),
      "/updates/files/hop": endlessHop(`${base}/files/good.exe`),
      "/updates/files/good.exe": { file: "files/good.exe" },
    });
    assert.equal((await check(app)).value?.available, true);
    // The download itself is a Windows file: it is refused after it arrived whole.
    assert.deepEqual(await install(app), {
      ok: false,
      error: "Installation error: invalid updater binary format",
    });
    assert.ok(grownBy() < 50 * 1024 * 1024, `the host grew by ${grownBy()} bytes`);

    // A manifest that drips ends at its time limit.
    server.setRoutes({ [manifestPath]: { body: '{"version": "0.1.40"}', drip: 0.5 } });
    assert.deepEqual(await check(app), {
      ok: false,
      error: "Error checking for updates: the manifest did not end within 3 s",
    });
  } finally {
    await app.stop();
    app.cleanup();
  }
});

test("the bounds of the check hold at the bound and fail one past it", async () => {
  const app = await launchWith({});
  // A manifest of exactly `size` bytes, sent without a length: an older release, padded.
  const padded = (size) => {
    const text = JSON.stringify({ version: "0.1.38", url: `${base}/files/good.exe`, signature: "s" });
    return { body: text + " ".repeat(size - text.length), unsized: true };
  };
  // A chain of `hops` redirects that ends at the manifest.
  const chain = (hops) => {
    const routes = { "/updates/end.json": { status: 204 } };
    for (let hop = 0; hop < hops; hop++) {
      const from = hop === 0 ? manifestPath : `/updates/hop-${hop}`;
      const to = hop + 1 === hops ? "/updates/end.json" : `/updates/hop-${hop + 1}`;
      routes[from] = { status: 302, headers: { Location: `https://127.0.0.1:${server.port}${to}` } };
    }
    return routes;
  };
  const tooLarge = "Error checking for updates: the manifest is larger than 1048576 bytes";
  const tooFar = "Error checking for updates: the server redirected the request more than 5 times";
  const rows = [
    ["a manifest of 1 MiB", { [manifestPath]: padded(1048576) }, { ok: true, value: noUpdate }],
    ["a manifest one byte over", { [manifestPath]: padded(1048577) }, { ok: false, error: tooLarge }],
    ["five redirects", chain(5), { ok: true, value: noUpdate }],
    ["six redirects", chain(6), { ok: false, error: tooFar }],
  ];
  try {
    for (const [name, routes, answer] of rows) {
      server.setRoutes(routes);
      assert.deepEqual(await check(app), answer, name);
    }
  } finally {
    await app.stop();
    app.cleanup();
  }
});

// Sends the window's close (as its close button does) and answers how the process ended and
// whether within 2 s; one still running after 10 s is killed.
async function closeAndTime(app) {
  await app.browser.disconnect();
  const closedAt = Date.now();
  app.child.kill("SIGTERM");
  const killer = setTimeout(() => app.child.kill("SIGKILL"), 10000);
  const { code, signal } = await app.exited;
  clearTimeout(killer);
  return { code, signal, fast: Date.now() - closedAt < 2000 };
}

test("closing the window while the manifest hangs or a download drips ends the program within 2 s", async () => {
  const downloadUrl = `${base}/files/good.exe`;
  const hanging = { [manifestPath]: { hang: true } };
  const dripping = {
    [manifestPath]: manifest(linuxEntry(downloadUrl, goodSignature())),
    "/updates/files/good.exe": { file: "files/good.exe", drip: 0.2 },
  };

  server.setRoutes(hanging);
  const seen = server.requests().length;
  const waiting = await launchWith({});
  try {
    // The interface's own check is at the server, which never answers.
    await waitFor(() => server.requests().slice(seen).includes(manifestPath), {
      what: "the manifest request",
    });
    assert.deepEqual(await closeAndTime(waiting), { code: 0, signal: null, fast: true });
  } finally {
    await waiting.stop();
    waiting.cleanup();
  }

  server.setRoutes(dripping);
  const downloading = await launchWith({});
  try {
    assert.equal((await check(downloading)).value?.available, true);
    await followEvents(downloading.page);
    // Never answered: the program ends first.
    downloading.page
      .evaluate(() => window.__TAVELIN__.invoke("download_and_install_update", {}))
      .catch(() => {});
    await waitFor(
      () =>
        downloading.page.evaluate(() => window.__updateEvents.some((event) => event.event === "Progress")),
      { what: "the download's first bytes" },
    );
    assert.deepEqual(await closeAndTime(downloading), { code: 0, signal: null, fast: true });
  } finally {
    await downloading.stop();
    downloading.cleanup();
  }
});

test("a version as long as the check allows keeps the toast's close button in the window", async () => {
  const version = `0.1.40-${"a".repeat(249)}`;
  server.setRoutes({
    [manifestPath]: manifest(linuxEntry(`${base}/files/good.exe`, goodSignature()), { version }),
  });
  const app = await launchWith({});
  try {
    await app.page.waitForSelector(".update-toast-close");
    const { right, width } = await app.page.$eval(".update-toast-close", (button) => ({
      right: button.getBoundingClientRect().right,
      width: window.innerWidth,
    }));
    assert.ok(right <= width, `the close button ends at ${right} of ${width}`);
    assert.ok(
      await app.page.$eval(
        ".update-toast-description",
        (text, version) => text.textContent.includes(version),
        version,
      ),
    );
  } finally {
    await app.stop();
    app.cleanup();
  }
});

// The test build copied to a folder of its own, as an installed program the updater may replace.
function installedCopy(home) {
  const folder = join(home, "installed");
  mkdirSync(folder);
  const program = join(folder, "tavelin");
  copyFileSync(testBuildPath, program);
  chmodSync(program, 0o750);
  return { folder, program };
}

const newProgramPath = join(repoRoot, "build", "test-build", "update_test_program");
const needsLibraryPath = join(repoRoot, "build", "test-build", "update_test_needs_library");

// The arguments the stand-in new version recorded, each from its bytes.
const recordedArguments = (file) =>
  JSON.parse(readFileSync(file, "utf8")).map((bytes) => Buffer.from(bytes).toString("utf8"));

test("Install & Restart replaces the installed program after the pending save and starts it with the same arguments", async () => {
  const home = makeHome();
  const { folder, program } = installedCopy(home);
  const doc = join(home, "lists", "home list.tvl");
  mkdirSync(join(home, "lists"));
  writeFileSync(doc, "[]");
  const recorded = join(home, "recorded-arguments.json");
  copyFileSync(newProgramPath, join(files, "tavelin-new"));
  server.setRoutes({
    [manifestPath]: manifest(linuxEntry(`${base}/files/tavelin-new`, sign(join(files, "tavelin-new")))),
    "/updates/files/tavelin-new": { file: "files/tavelin-new", pieces: 3 },
  });
  const app = await launchWith({ TAVELIN_TEST_RECORDED_ARGUMENTS: recorded }, { home, args: [doc], program });
  try {
    await app.page.waitForSelector(".update-toast-action");
    const action = await app.page.$(".update-toast-action");
    assert.equal(await action.evaluate((button) => button.textContent), "Install & Restart");
    // A save asked for just before the installation must reach the file.
    const saved = JSON.stringify([
      { id: "saveditem0000000000000001", parent_id: "root", position: "a0", text: "x".repeat(400000) },
    ]);
    await app.page.evaluate(
      (filePath, content) => void window.__TAVELIN__.invoke("atomic_write", { filePath, content }),
      doc,
      saved,
    );
    await action.click();
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    assert.equal(readFileSync(doc, "utf8"), saved);
    await waitFor(() => existsSync(recorded), { what: "the new version's start" });
    assert.deepEqual(recordedArguments(recorded), [doc]);
    assert.deepEqual(readFileSync(program), readFileSync(newProgramPath));
    assert.equal(statSync(program).mode & 0o7777, 0o750);
    assert.deepEqual(readdirSync(folder), ["tavelin"]);
  } finally {
    await app.stop();
    app.cleanup();
  }
});

test("text left in the editor when Install & Restart replaces the program is in the file before the new version starts", async () => {
  const home = makeHome();
  const { program } = installedCopy(home);
  const doc = join(home, "plan.tvl");
  writeDocument(doc, [
    ["Milk", "root"],
    ["Bread", "root"],
  ]);
  const recorded = join(home, "recorded-arguments.json");
  const found = join(home, "document-at-new-start.tvl");
  copyFileSync(newProgramPath, join(files, "tavelin-new"));
  server.setRoutes({
    [manifestPath]: manifest(linuxEntry(`${base}/files/tavelin-new`, sign(join(files, "tavelin-new")))),
    "/updates/files/tavelin-new": { file: "files/tavelin-new", pieces: 3 },
  });
  const app = await launchWith(
    { TAVELIN_TEST_RECORDED_ARGUMENTS: recorded, TAVELIN_TEST_RECORDED_DOCUMENT: found },
    { home, args: [doc], program },
  );
  try {
    await attachTestHarness(app.page);
    await openDocument(app.page, doc);
    await clickRow(app.page, "Milk", { count: 2 });
    await nextFrames(app.page);
    await app.page.keyboard.type(" and eggs");
    assert.equal((await windowState(app.page)).editing, "Milk");
    assert.equal((await check(app)).ok, true);
    // The installation's answer never comes: the program ends meanwhile.
    void install(app).catch(() => {});
    assert.deepEqual(await app.exited, { code: 0, signal: null }, app.output());
    await waitFor(() => existsSync(recorded), { what: "the new version's start" });
    assert.deepEqual(
      readDocument(found).map((record) => record.text),
      ["Milk and eggs", "Bread"],
    );
  } finally {
    await app.stop();
    app.cleanup();
  }
});

test("an installed program that cannot replace itself, or a new one that cannot start, stays as it was", async () => {
  const home = makeHome();
  const { folder, program } = installedCopy(home);
  const before = readFileSync(program);
  writeFileSync(join(files, "broken"), Buffer.concat([Buffer.from("\x7fELF"), Buffer.alloc(64, 1)]));
  server.setRoutes({
    [manifestPath]: manifest(linuxEntry(`${base}/files/broken`, sign(join(files, "broken")))),
    "/updates/files/broken": { file: "files/broken" },
  });

  // A read-only folder: the offer is a notice, without a button.
  chmodSync(folder, 0o555);
  const readOnly = await launchWith({}, { home, program });
  try {
    await readOnly.page.waitForSelector(".toast-description");
    assert.equal(
      await readOnly.page.$eval(".toast-description", (text) => text.textContent),
      "Version 0.1.40 is available. This copy cannot update itself: install the new version the way this one was installed, for example with your package manager.",
    );
    assert.equal(await readOnly.page.$(".update-toast-action"), null);
  } finally {
    await readOnly.stop();
    chmodSync(folder, 0o755);
  }

  // A folder made read-only after the offer: the download is not asked for, and the user is told.
  const lateReadOnly = await launchWith({}, { home, program });
  try {
    await lateReadOnly.page.waitForSelector(".update-toast-action");
    chmodSync(folder, 0o555);
    const asked = server.requests().length;
    await (await lateReadOnly.page.$(".update-toast-action")).click();
    const told = `This copy cannot replace itself: its folder ${folder} is not writable.`;
    await lateReadOnly.page.waitForFunction(
      (text) =>
        [...document.querySelectorAll(".toast-description")].some((node) => node.textContent === text),
      { timeout: 60000 },
      told,
    );
    assert.ok(
      !server.requests().slice(asked).includes("/updates/files/broken"),
      "the download was not asked for",
    );
  } finally {
    await lateReadOnly.stop();
    chmodSync(folder, 0o755);
  }

  // A new version that does not start: the previous one is put back and the program runs on.
  const app = await launchWith({}, { home, program });
  try {
    assert.equal((await check(app)).value?.installable, true);
    assert.deepEqual(await install(app), {
      ok: false,
      error:
        "Installation error: the update could not start (posix_spawn: Exec format error); the previous version is back in place",
    });
    assert.equal(app.child.exitCode, null);
    assert.deepEqual(readFileSync(program), before);
    assert.equal(statSync(program).mode & 0o7777, 0o750);
    assert.deepEqual(readdirSync(folder), ["tavelin"]);
    // It is the program's instance again: a second launch hands its arguments over and ends.
    const second = await startProgram({ home, program, args: [join(home, "other.tvl")] });
    const killer = setTimeout(() => second.child.kill("SIGKILL"), 15000);
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    clearTimeout(killer);
    await waitFor(() => readFileSync(join(logDir(home), "Tavelin.log"), "utf8").includes("other.tvl"), {
      what: "the hand-over in the first instance's log",
    });
  } finally {
    await app.stop();
    app.cleanup();
  }
});

test("a program in a folder whose name is not UTF-8 updates itself and hands its bytes on unchanged", async () => {
  const home = makeHome();
  // "café" in Latin-1: the byte 0xE9 alone is not UTF-8.
  const latin1 = (text) => Buffer.from(text, "latin1");
  const folder = Buffer.concat([Buffer.from(`${home}/`), latin1("caf\xe9 installed")]);
  const program = Buffer.concat([folder, Buffer.from("/tavelin")]);
  mkdirSync(folder);
  copyFileSync(testBuildPath, program);
  chmodSync(program, 0o750);
  const argument = latin1("caf\xe9.tvl");
  const recorded = join(home, "recorded-arguments.json");
  copyFileSync(newProgramPath, join(files, "tavelin-bytes"));
  server.setRoutes({
    [manifestPath]: manifest(linuxEntry(`${base}/files/tavelin-bytes`, sign(join(files, "tavelin-bytes")))),
    "/updates/files/tavelin-bytes": { file: "files/tavelin-bytes" },
  });
  // Node names a program by text: the shell turns the escapes back into the bytes and becomes it.
  const octal = (bytes) => [...bytes].map((byte) => `\\${byte.toString(8).padStart(3, "0")}`).join("");
  const app = await launchWith(
    { TAVELIN_TEST_RECORDED_ARGUMENTS: recorded },
    {
      home,
      program: "/bin/sh",
      args: ["-c", 'exec "$(printf %b "$0")" "$(printf %b "$1")"', octal(program), octal(argument)],
    },
  );
  try {
    await app.page.waitForSelector(".update-toast-action");
    await (await app.page.$(".update-toast-action")).click();
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    await waitFor(() => existsSync(recorded), { what: "the new version's start" });
    assert.deepEqual(JSON.parse(readFileSync(recorded, "utf8")), [[...argument]]);
    assert.deepEqual(readFileSync(program), readFileSync(newProgramPath));
    assert.deepEqual(readdirSync(folder), ["tavelin"]);
  } finally {
    await app.stop();
    rmSync(home, { recursive: true, force: true });
  }
});

test("a program started by a link to its versioned file gets the new version beside it and the link moved", async () => {
  const home = makeHome();
  const apps = join(home, "apps");
  const link = join(home, "installed", "tavelin");
  mkdirSync(apps);
  mkdirSync(join(home, "installed"));
  copyFileSync(testBuildPath, join(apps, "tavelin-0.1.39"));
  chmodSync(join(apps, "tavelin-0.1.39"), 0o750);
  symlinkSync("../apps/tavelin-0.1.39", link);
  const recorded = join(home, "recorded-arguments.json");
  copyFileSync(newProgramPath, join(files, "tavelin-linked"));
  server.setRoutes({
    [manifestPath]: manifest(linuxEntry(`${base}/files/tavelin-linked`, sign(join(files, "tavelin-linked")))),
    "/updates/files/tavelin-linked": { file: "files/tavelin-linked" },
  });
  const app = await launchWith({ TAVELIN_TEST_RECORDED_ARGUMENTS: recorded }, { home, program: link });
  try {
    await app.page.waitForSelector(".update-toast-action");
    await (await app.page.$(".update-toast-action")).click();
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    await waitFor(() => existsSync(recorded), { what: "the new version's start" });
    assert.equal(readlinkSync(link), "../apps/tavelin-0.1.40");
    assert.deepEqual(readFileSync(join(apps, "tavelin-0.1.40")), readFileSync(newProgramPath));
    assert.equal(statSync(join(apps, "tavelin-0.1.40")).mode & 0o7777, 0o750);
    assert.deepEqual(readFileSync(join(apps, "tavelin-0.1.39")), readFileSync(testBuildPath));
    assert.deepEqual(readdirSync(join(home, "installed")), ["tavelin"]);
  } finally {
    await app.stop();
    rmSync(home, { recursive: true, force: true });
  }
});

test("a start removes what an interrupted update left beside the program", async () => {
  const home = makeHome();
  const { folder, program } = installedCopy(home);
  writeFileSync(join(folder, ".tavelin.new-Ab12Cd"), "half a program");
  copyFileSync(program, join(folder, ".tavelin.previous-Ab12Cd"));
  writeFileSync(join(folder, ".tavelin-notes"), "the user's own");
  const app = await launchWith({}, { home, program });
  try {
    await waitFor(() => readdirSync(folder).length === 2, { what: "the leftovers' removal" });
    assert.deepEqual(readdirSync(folder).sort(), [".tavelin-notes", "tavelin"]);
    assert.deepEqual(readFileSync(program), readFileSync(testBuildPath));
    const log = readFileSync(join(logDir(home), "Tavelin.log"), "utf8");
    assert.match(log, /Left by an interrupted update: removed .*\.tavelin\.new-Ab12Cd/);
    assert.match(log, /Left by an interrupted update: removed .*\.tavelin\.previous-Ab12Cd/);
  } finally {
    await app.stop();
    app.cleanup();
  }
});

test("a new version that ends before it runs gets the previous one back, which goes on as the instance", async () => {
  const home = makeHome();
  const { folder, program } = installedCopy(home);
  const before = readFileSync(program);
  const cases = [
    {
      name: "exits-1",
      file: newProgramPath,
      env: { TAVELIN_TEST_EXIT_AT_ONCE: "1" },
      ended: "it ended with exit code 1",
    },
    { name: "needs-library", file: needsLibraryPath, env: {}, ended: "it ended with exit code 127" },
  ];
  try {
    for (const { name, file, env, ended } of cases) {
      copyFileSync(file, join(files, name));
      server.setRoutes({
        [manifestPath]: manifest(linuxEntry(`${base}/files/${name}`, sign(join(files, name)))),
        [`/updates/files/${name}`]: { file: `files/${name}` },
      });
      const app = await launchWith(env, { home, program });
      try {
        await app.page.waitForSelector(".update-toast-action");
        await (await app.page.$(".update-toast-action")).click();
        const text = `The update could not start (${ended}); the previous version is back in place.`;
        await app.page.waitForFunction(
          (text) =>
            [...document.querySelectorAll(".toast-description")].some((node) => node.textContent === text),
          { timeout: 60000 },
          text,
        );
        assert.equal(app.child.exitCode, null, name);
        assert.deepEqual(readFileSync(program), before, name);
        assert.deepEqual(readdirSync(folder), ["tavelin"], name);
        // It is the program's instance again: a second launch hands its arguments over and ends.
        const second = await startProgram({ home, program, args: [join(home, `${name}.tvl`)] });
        const killer = setTimeout(() => second.child.kill("SIGKILL"), 15000);
        assert.deepEqual(await second.exited, { code: 0, signal: null }, name);
        clearTimeout(killer);
        await waitFor(() => readFileSync(join(logDir(home), "Tavelin.log"), "utf8").includes(`${name}.tvl`), {
          what: `the hand-over after ${name}`,
        });
      } finally {
        await app.stop();
      }
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

// The program an Exec line starts, read as a desktop reads it: the string escapes first, then the
// first argument's quoting, then the doubled percent signs; null for a line it could not read.
function programOfExec(value) {
  const unescaped = value.replace(
    /\\([\\snrt])/g,
    (_, code) => ({ "\\": "\\", s: " ", n: "\n", r: "\r", t: "\t" })[code],
  );
  const quoted = /^"((?:[^"`$\\]|\\["`$\\])*)" %f$/.exec(unescaped);
  if (!quoted) return null;
  const argument = quoted[1].replace(/\\(["`$\\])/g, "$1");
  // A lone percent sign would be a field code.
  return argument.replace(/%%/g, "").includes("%") ? null : argument.replace(/%%/g, "%");
}

const installPrefix = (home) => join(home, 'prefix with a blank, %f, $HOME, "quotes" and `ticks`');

function installInto(prefix) {
  return execFileSync("cmake", ["--install", join(repoRoot, "build", "host"), "--prefix", prefix], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "pipe"],
  });
}

const pngSize = (file) => {
  const bytes = readFileSync(file);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
};

test("the install rules put the program, its desktop entry, the .tvl type and the icons under any prefix", () => {
  const home = makeHome();
  const prefix = installPrefix(home);
  try {
    installInto(prefix);
    const program = join(prefix, "bin", "tavelin");
    assert.deepEqual(readFileSync(program), readFileSync(programPath));
    assert.equal(statSync(program).mode & 0o111, 0o111);
    const entry = readFileSync(join(prefix, "share", "applications", "com.tavelin.desktop"), "utf8");
    assert.equal(programOfExec(/^Exec=(.*)$/m.exec(entry)?.[1] ?? ""), program);
    assert.match(entry, /^MimeType=application\/x-tavelin;$/m);
    assert.match(entry, /^Icon=com\.tavelin$/m);
    // The MIME database of the prefix, brought up to date by the install, knows the documents.
    assert.match(
      readFileSync(join(prefix, "share", "mime", "globs2"), "utf8"),
      /:application\/x-tavelin:\*\.tvl$/m,
    );
    const icons = join(prefix, "share", "icons", "hicolor");
    for (const size of [32, 48, 128, 256])
      assert.deepEqual(pngSize(join(icons, `${size}x${size}`, "apps", "com.tavelin.png")), [size, size]);
    assert.match(
      readFileSync(join(icons, "scalable", "apps", "com.tavelin.svg"), "utf8"),
      /^<svg [^>]*viewBox=/,
    );
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

const hasTool = (name) => {
  try {
    execFileSync("sh", ["-c", `command -v ${name}`], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
};
const desktopTools = ["desktop-file-validate", "update-desktop-database", "gio"].filter(
  (tool) => !hasTool(tool),
);

test(
  "an installed entry is valid and the desktop's default for .tvl documents",
  { skip: desktopTools.length > 0 && `missing: ${desktopTools.join(", ")} (scripts/install-deps.sh)` },
  () => {
    const home = makeHome();
    const prefix = installPrefix(home);
    // GLib looks for the program of an Exec line without undoing its "%%", so it passes over an
    // entry whose program's folder holds a "%": the desktop's default is tried under a prefix
    // without one.
    const plainPrefix = join(home, "prefix with a blank");
    try {
      installInto(prefix);
      const entry = join(prefix, "share", "applications", "com.tavelin.desktop");
      assert.equal(execFileSync("desktop-file-validate", [entry], { encoding: "utf8" }), "");
      installInto(plainPrefix);
      const answer = execFileSync("gio", ["mime", "application/x-tavelin"], {
        encoding: "utf8",
        env: { ...process.env, XDG_DATA_HOME: join(plainPrefix, "share") },
      });
      assert.match(answer, /^Default application for .application\/x-tavelin.: com\.tavelin\.desktop$/m);
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  },
);
