import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import {
  mkdtempSync,
  mkdirSync,
  writeFileSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  realpathSync,
} from "node:fs";
import { createConnection } from "node:net";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import {
  ensureDisplay,
  launch,
  invoke,
  logDir,
  makeHome,
  programPath,
  readText,
  waitFor,
  xWindowState,
} from "./harness.mjs";

// One runtime folder shared by every launch of this file, as the session's would be.
let runtime;
let socketPath;
let lockPath;
let app;
const cleanups = [];

before(() => {
  runtime = mkdtempSync(join(tmpdir(), "tavelin-e2e-run-"));
  socketPath = join(runtime, "com.tavelin-siw");
  lockPath = join(runtime, "com.tavelin-sim");
});

after(async () => {
  await app?.stop();
  app?.cleanup();
  for (const pid of programPids()) process.kill(pid, "SIGKILL");
  for (const cleanup of cleanups) cleanup();
  rmSync(runtime, { recursive: true, force: true });
});

function folder(prefix) {
  const path = mkdtempSync(join(tmpdir(), prefix));
  cleanups.push(() => rmSync(path, { recursive: true, force: true }));
  return path;
}

// Every file under `root` with its bytes, to tell whether a launch wrote anything there.
function snapshot(root) {
  const files = {};
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else files[relative(root, path)] = readFileSync(path).toString("base64");
    }
  };
  walk(root);
  return files;
}

// A launch that should find the running instance: its own home with log files of an earlier
// run, and no display at all, so building a window would end it with an error.
function secondLaunch({ cwd, args, timeout = 5000 }) {
  const home = makeHome();
  cleanups.push(() => rmSync(home, { recursive: true, force: true }));
  mkdirSync(logDir(home), { recursive: true });
  writeFileSync(join(logDir(home), "Tavelin.log"), "[earlier run]\n");
  writeFileSync(join(logDir(home), "logs.log"), "[earlier run]\n");
  const before = snapshot(home);
  const child = spawn(programPath, args, {
    cwd,
    env: { PATH: process.env.PATH, HOME: home, XDG_RUNTIME_DIR: runtime },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill("SIGKILL"), timeout);
    child.once("exit", (code, signal) => {
      clearTimeout(timer);
      resolve({
        code,
        signal,
        output,
        homeUnchanged: JSON.stringify(snapshot(home)) === JSON.stringify(before),
      });
    });
  });
}

// The program's processes started with this file's runtime folder, also those no test spawned.
function programPids() {
  const program = realpathSync(programPath);
  const pids = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (readFileSync(`/proc/${name}/cmdline`, "utf8").split("\0")[0] !== program) continue;
      if (readFileSync(`/proc/${name}/environ`, "utf8").split("\0").includes(`XDG_RUNTIME_DIR=${runtime}`))
        pids.push(Number(name));
    } catch {
      // The process ended while it was being read.
    }
  }
  return pids;
}

// Sends raw bytes to the instance's socket; resolves with what came back before it closed.
function sendRaw(bytes) {
  return new Promise((resolve, reject) => {
    const socket = createConnection(socketPath);
    const received = [];
    socket.on("connect", () => socket.write(bytes));
    socket.on("data", (chunk) => received.push(chunk));
    socket.on("error", reject);
    socket.on("close", () => resolve(Buffer.concat(received)));
  });
}

function frame(marker, data, size = Buffer.byteLength(data)) {
  const header = Buffer.alloc(12);
  header.writeBigUInt64LE(BigInt(marker), 0);
  header.writeUInt32LE(size, 8);
  return Buffer.concat([header, Buffer.from(data)]);
}

async function listenForOpened(page) {
  await page.evaluate(() => {
    window.__opened = [];
    return window.__TAVELIN__
      .listen("file-opened", (event) => window.__opened.push(event.payload))
      .then(() => true);
  });
}

const opened = (page) => page.evaluate(() => window.__opened);
const connectable = () =>
  new Promise((resolve) => {
    const socket = createConnection(socketPath);
    socket.on("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.on("error", (error) => resolve(error.code));
  });

test("the first launch hands out its command line's document once", async () => {
  const start = folder("tavelin-e2e-start-");
  app = await launch({ args: ["start.tvl"], cwd: start, env: { XDG_RUNTIME_DIR: runtime } });
  await waitFor(async () => (await connectable()) === true, { what: "the instance's socket" });
  await invoke(app.page, "get_startup_file", {});
  assert.deepEqual(await invoke(app.page, "get_startup_file", {}), { ok: true, value: null });
  // Whoever asked first got the relative path resolved in the folder the program started in;
  // every later answer is null.
  const log = readText(join(logDir(app.home), "Tavelin.log"));
  assert.equal(log.split(`📄 APPLICATION - File found: Some("${join(start, "start.tvl")}")`).length - 1, 1);
  assert.match(log, /📄 APPLICATION - File found: None/);
  assert.equal(statSync(socketPath).mode & 0o777, 0o700);
});

test("a second launch from another folder hands over its documents and ends at once", async () => {
  await listenForOpened(app.page);
  const elsewhere = folder("tavelin-e2e-elsewhere-");
  const second = await secondLaunch({ cwd: elsewhere, args: ["x.tvl", "Plan.TVL", "/docs/my|list.tvl"] });
  assert.deepEqual(second, { code: 0, signal: null, output: "", homeUnchanged: true });
  // A bar is part of the path it stands in; it once split "/docs/my|list.tvl" into "list.tvl".
  const expected = [join(elsewhere, "x.tvl"), "/docs/my|list.tvl"];
  await waitFor(async () => (await opened(app.page)).length === 2, { what: "the file-opened events" });
  assert.deepEqual(await opened(app.page), expected);
  const log = readText(join(logDir(app.home), "Tavelin.log"));
  assert.ok(
    log.includes(`📋 APP - Argument 0: ${programPath}\n`),
    "the second launch's program path comes first",
  );
  assert.match(log, /❌ APP - Not a \.tvl file: Plan\.TVL\n/);
  assert.match(log, /✅ APP - \.tvl file detected: x\.tvl\n/);
});

test("frames with another marker or over the size limit are answered and dropped", async () => {
  const before = readText(join(logDir(app.home), "Tavelin.log"));
  assert.deepEqual(await sendRaw(frame(0x605, "/w\0prog\0wrong.tvl\0")), Buffer.from([1]));
  assert.deepEqual(await sendRaw(frame(0x606, "", 1024 * 1024 + 1)), Buffer.from([1]));
  assert.deepEqual(await sendRaw(frame(0x606, "/w\0prog\0raw.tvl\0")), Buffer.from([1]));
  await waitFor(async () => (await opened(app.page)).length === 3, { what: "the raw frame's event" });
  assert.equal((await opened(app.page))[2], "/w/raw.tvl");
  const added = readText(join(logDir(app.home), "Tavelin.log")).slice(before.length);
  assert.equal(added.match(/Single-instance plugin activated/g)?.length, 1);
  assert.doesNotMatch(added, /wrong\.tvl/);
});

test("a working directory holding a bar resolves relative paths in it", async () => {
  const count = (await opened(app.page)).length;
  const barred = folder("tavelin-e2e-a|b-");
  const second = await secondLaunch({ cwd: barred, args: ["relative.tvl"] });
  assert.equal(second.code, 0);
  await waitFor(async () => (await opened(app.page)).length === count + 1, { what: "the file-opened event" });
  assert.equal((await opened(app.page))[count], join(barred, "relative.tvl"));
});

test("an argument that is not UTF-8 text is logged and announced as its text, whose open is refused", async () => {
  const count = (await opened(app.page)).length;
  const data = Buffer.concat([
    Buffer.from("/w\0prog\0/docs/caf"),
    Buffer.from([0xe9]),
    Buffer.from(".tvl\0/docs/fine.tvl\0"),
  ]);
  const header = Buffer.alloc(12);
  header.writeBigUInt64LE(0x606n, 0);
  header.writeUInt32LE(data.length, 8);
  assert.deepEqual(await sendRaw(Buffer.concat([header, data])), Buffer.from([1]));
  await waitFor(async () => (await opened(app.page)).length === count + 2, {
    what: "the file-opened events",
  });
  assert.deepEqual((await opened(app.page)).slice(count), ["/docs/fine.tvl", "/docs/caf\uFFFD.tvl"]);
  assert.match(
    readText(join(logDir(app.home), "Tavelin.log")),
    /⚠️ APP - Handed-over argument is not UTF-8 text, its open is refused: \/docs\/caf\uFFFD\.tvl\n/,
  );
  // The text names another file (here none): its open says why instead.
  assert.deepEqual(await invoke(app.page, "open_document_text", { path: "/docs/caf\uFFFD.tvl" }), {
    ok: false,
    error: "failed to read /docs/caf\uFFFD.tvl: the file name is not UTF-8 text",
  });
});

test("a relative path from a folder whose name is not UTF-8 is announced in it and refused", async () => {
  const count = (await opened(app.page)).length;
  const parent = folder("tavelin-e2e-bytes-");
  // The same name as text, holding a document: reading the replaced text would open it.
  const asText = join(parent, "caf\uFFFD");
  mkdirSync(asText);
  writeFileSync(join(asText, "rel.tvl"), "[]");
  const home = makeHome();
  cleanups.push(() => rmSync(home, { recursive: true, force: true }));
  const child = spawn(
    "/bin/sh",
    [
      "-c",
      `mkdir "$(printf '${parent}/caf\\351')" && cd "$(printf '${parent}/caf\\351')" && exec "$0" rel.tvl`,
      programPath,
    ],
    { env: { PATH: process.env.PATH, HOME: home, XDG_RUNTIME_DIR: runtime }, stdio: "ignore" },
  );
  assert.deepEqual(
    await new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal }))),
    {
      code: 0,
      signal: null,
    },
  );
  await waitFor(async () => (await opened(app.page)).length === count + 1, { what: "the file-opened event" });
  const path = join(asText, "rel.tvl");
  assert.deepEqual((await opened(app.page)).slice(count), [path]);
  assert.deepEqual(await invoke(app.page, "open_document_text", { path }), {
    ok: false,
    error: `failed to read ${path}: the file name is not UTF-8 text`,
  });
});

test("a connection that sends nothing or half a frame is dropped after a few seconds", async () => {
  const dropped = (bytes) =>
    new Promise((resolve, reject) => {
      const socket = createConnection(socketPath);
      const started = Date.now();
      socket.on("connect", () => socket.write(bytes));
      socket.on("error", reject);
      socket.on("close", () => resolve(Date.now() - started));
      setTimeout(() => {
        socket.destroy();
        resolve(Infinity);
      }, 10000);
    });
  const [silent, half] = await Promise.all([
    dropped(Buffer.alloc(0)),
    dropped(frame(0x606, "/w\0prog\0").subarray(0, 15)),
  ]);
  assert.ok(silent < 10000, "a silent connection is closed by the instance");
  assert.ok(half < 10000, "a connection stopping halfway through a frame is closed by the instance");
  // The instance still serves a whole frame afterwards.
  assert.deepEqual(await sendRaw(frame(0x606, "/w\0prog\0")), Buffer.from([1]));
});

test("a second launch while the window is minimized announces its document and leaves it minimized", async () => {
  const displayName = await ensureDisplay();
  const shown = await waitFor(() => xWindowState(displayName).viewable && xWindowState(displayName), {
    what: "the window to be shown",
  });
  execFileSync("wmctrl", ["-i", "-r", shown.id, "-b", "add,hidden"], {
    env: { ...process.env, DISPLAY: displayName },
  });
  await waitFor(() => !xWindowState(displayName).viewable, { what: "the window to be minimized" });
  const count = (await opened(app.page)).length;
  const second = await secondLaunch({ cwd: runtime, args: ["/srv/while-minimized.tvl"] });
  assert.equal(second.code, 0);
  await waitFor(async () => (await opened(app.page)).length === count + 1, { what: "the file-opened event" });
  // The focus request, if any, was sent to the X server before the event reached the page. A
  // request of ours sent now reaches the window manager after it: once the manager has acted on
  // ours, it has handled the program's too.
  const wmState = (...change) =>
    execFileSync("wmctrl", ["-i", "-r", shown.id, "-b", change.join(",")], {
      env: { ...process.env, DISPLAY: displayName },
    });
  const above = () =>
    execFileSync("xprop", ["-display", displayName, "-id", shown.id, "_NET_WM_STATE"], {
      encoding: "utf8",
    }).includes("_NET_WM_STATE_ABOVE");
  wmState("add", "above");
  await waitFor(above, { what: "the window manager to handle the requests sent before" });
  assert.equal(xWindowState(displayName).viewable, false);
  wmState("remove", "above");
  await waitFor(() => !above(), { what: "the window to leave the above layer" });
});

test("a second launch that gets no answer from a stopped instance says so and fails", async () => {
  app.child.kill("SIGSTOP");
  let second;
  try {
    second = await secondLaunch({ cwd: runtime, args: ["/srv/while-stopped.tvl"], timeout: 30000 });
  } finally {
    app.child.kill("SIGCONT");
  }
  assert.equal(second.signal, null, "the launch ended on its own, not by the test's kill");
  assert.equal(second.code, 1);
  assert.match(second.output, /already running but did not answer within 10 seconds/);
  assert.equal(second.homeUnchanged, true);
  // Running again, the instance still serves launches.
  await listenForOpened(app.page);
  const next = await secondLaunch({ cwd: runtime, args: ["/srv/after-stop.tvl"] });
  assert.equal(next.code, 0);
  await waitFor(async () => (await opened(app.page)).includes("/srv/after-stop.tvl"), {
    what: "the next launch's event",
  });
});

test("a relaunch lets go of the instance first, so the new process is the first one", async () => {
  const log = join(logDir(app.home), "Tavelin.log");
  // The page goes away with the process; its answer may never come.
  invoke(app.page, "plugin:process|restart", {}).catch(() => {});
  assert.equal((await app.exited).code, 0);
  // The relaunched process listens on the socket the old one removed.
  await waitFor(async () => (await connectable()) === true, { what: "the relaunched instance's socket" });
  const second = await secondLaunch({ cwd: runtime, args: ["/srv/after-relaunch.tvl"] });
  assert.deepEqual(second, { code: 0, signal: null, output: "", homeUnchanged: true });
  await waitFor(() => readText(log).includes("✅ APP - .tvl file detected: /srv/after-relaunch.tvl"), {
    what: "the relaunched instance's records",
  });
  // Killed, it leaves its socket file behind.
  const pids = programPids();
  assert.equal(pids.length, 1);
  process.kill(pids[0], "SIGKILL");
  await waitFor(async () => (await connectable()) === "ECONNREFUSED", {
    what: "the relaunched instance to end",
  });
});

test("a launch that finds the lock held but no listener runs on its own", async () => {
  // Holds the lock the way an instance still starting does, before it listens. Only flock itself
  // keeps the lock; its group is ended as a whole.
  const holder = spawn("flock", ["--shared", "--close", lockPath, "-c", "echo held; exec sleep 60"], {
    detached: true,
    stdio: ["ignore", "pipe", "ignore"],
  });
  const holderExited = new Promise((resolve) => holder.once("exit", resolve));
  const release = () => {
    try {
      process.kill(-holder.pid, "SIGKILL");
    } catch {
      // Already ended.
    }
  };
  cleanups.push(release);
  await new Promise((resolve) => holder.stdout.once("data", resolve));
  assert.equal(await connectable(), "ECONNREFUSED", "the killed instance's socket is stale");
  const alone = await launch({ env: { XDG_RUNTIME_DIR: runtime } });
  assert.equal(await alone.page.evaluate(() => typeof window.__TAVELIN__.invoke), "function");
  assert.equal(await connectable(), "ECONNREFUSED", "an independent instance does not listen");
  assert.doesNotMatch(readText(join(logDir(alone.home), "Tavelin.log")), /Single instance unavailable/);
  await alone.stop();
  alone.cleanup();
  release();
  await holderExited;
});

test("once everything has exited, a new launch is the first instance again", async () => {
  await app.stop();
  app.cleanup();
  app = await launch({ env: { XDG_RUNTIME_DIR: runtime } });
  await waitFor(async () => (await connectable()) === true, { what: "the stale socket to be replaced" });
  await listenForOpened(app.page);
  const second = await secondLaunch({ cwd: runtime, args: ["again.tvl"] });
  assert.deepEqual(second, { code: 0, signal: null, output: "", homeUnchanged: true });
  await waitFor(async () => (await opened(app.page)).length === 1, { what: "the file-opened event" });
  assert.deepEqual(await opened(app.page), [join(runtime, "again.tvl")]);
});
