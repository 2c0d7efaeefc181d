// Starts the real program under a private X display and home folder, and drives its web view
// over the DevTools protocol.
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, readFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { isDeepStrictEqual } from "node:util";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

export const repoRoot = join(dirname(fileURLToPath(import.meta.url)), "..");
export const programPath = join(repoRoot, "build", "tavelin");
// The test build: the same program with test hooks, such as preset dialog answers, and an
// interface that hands its store to the test harness (`attachTestHarness`).
export const testBuildPath = join(repoRoot, "build", "test-build", "tavelin");
export const uiDist = join(repoRoot, "build", "ui-dist");

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(check, { timeout = 15000, interval = 50, what = "condition" } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

/** Waits until `read()` answers a value deep-equal to `expected`; fails showing the last difference. */
export async function waitForEqual(read, expected, { what = "the expected value", ...options } = {}) {
  let last;
  try {
    await waitFor(async () => isDeepStrictEqual((last = await read()), expected), { what, ...options });
  } catch (error) {
    assert.deepEqual(last, expected, error.message);
  }
}

// Ports handed out by this process. A port is free again once its probe closes, and the system
// may give it to the next probe before the first program has bound it: two programs started side
// by side would then share one DevTools port, and both tests would drive the program that got it.
const handedOut = new Set();

export async function freePort() {
  for (;;) {
    const port = await new Promise((resolve, reject) => {
      const server = createServer();
      server.once("error", reject);
      server.listen(0, "127.0.0.1", () => {
        const { port } = server.address();
        server.close(() => resolve(port));
      });
    });
    if (handedOut.has(port)) continue;
    handedOut.add(port);
    return port;
  }
}

/**
 * Starts an X display with a window manager (so maximizing works); `xvfbArguments` are added to
 * Xvfb's own. Answers the display's name and both processes, once the window manager runs.
 */
export async function startDisplay(xvfbArguments = []) {
  // Xvfb picks a free display itself and names it once it listens: choosing a number here
  // races other test files starting at the same time, and stale lock files fill the range.
  const xvfb = spawn(
    "Xvfb",
    ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", ...xvfbArguments],
    { stdio: ["ignore", "ignore", "ignore", "pipe"] },
  );
  const name = await new Promise((resolve, reject) => {
    let written = "";
    const timer = setTimeout(() => reject(new Error("timed out waiting for Xvfb")), 15000);
    xvfb.once("exit", (code) => reject(new Error(`Xvfb exited with ${code}`)));
    xvfb.stdio[3].on("data", (chunk) => {
      written += chunk;
      if (!written.includes("\n")) return;
      clearTimeout(timer);
      resolve(":" + written.trim());
    });
  });
  xvfb.stdio[3].destroy();
  try {
    const wm = await startWindowManager(name);
    return { name, xvfb, wm };
  } catch (error) {
    // A display left running would keep the test process alive after its failure.
    xvfb.kill("SIGKILL");
    throw error;
  }
}

/**
 * Starts openbox on the display and answers it once it has announced itself: until then a
 * program's requests to it (maximizing) are lost. One that ends before that, as happens now and
 * then on a loaded machine, is started again, up to three times in all.
 */
async function startWindowManager(displayName) {
  const ended = [];
  for (let attempt = 1; attempt <= 3; attempt++) {
    const wm = spawn("openbox", [], { stdio: "ignore", env: { ...process.env, DISPLAY: displayName } });
    let exit = null;
    wm.once("exit", (code, signal) => (exit = signal ?? `code ${code}`));
    try {
      await waitFor(() => exit !== null || windowManagerRuns(displayName), { what: "the window manager" });
    } catch (error) {
      wm.kill("SIGKILL");
      throw error;
    }
    if (exit === null) return wm;
    ended.push(exit);
  }
  throw new Error(`the window manager did not start: openbox ended (${ended.join(", ")})`);
}

let display;

// One X display for the whole test run.
export async function ensureDisplay() {
  if (display) return display.name;
  if (process.env.TAVELIN_E2E_DISPLAY) return process.env.TAVELIN_E2E_DISPLAY;
  const { name, xvfb, wm } = await startDisplay();
  // The display must not keep the test process alive; it ends with it.
  xvfb.unref();
  wm.unref();
  display = { name, xvfb, wm };
  process.on("exit", () => {
    wm.kill("SIGKILL");
    xvfb.kill("SIGKILL");
  });
  return name;
}

/** True once a window manager has announced itself on the display's root window. */
function windowManagerRuns(displayName) {
  try {
    const check = execFileSync("xprop", ["-display", displayName, "-root", "_NET_SUPPORTING_WM_CHECK"], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    });
    return /window id # 0x[0-9a-f]+/.test(check);
  } catch {
    return false;
  }
}

export function makeHome() {
  return mkdtempSync(join(tmpdir(), "tavelin-e2e-home-"));
}

export function logDir(home) {
  return join(home, ".local", "share", "com.tavelin", "logs");
}

// Starts the program; resolves once its page is reachable over DevTools. `pagePrefix` names the
// page to wait for, and `timeout` how long each step may take; a page other than the program's
// is not waited on for its bridge. `startedAt` is the moment the process was started.
export async function launch({ pagePrefix = "tavelin://localhost/", timeout = 15000, ...options } = {}) {
  const app = await startProgram(options);
  try {
    await attachDevTools(app, { pagePrefix, timeout });
  } catch (error) {
    await app.stop();
    throw error;
  }
  return app;
}

// Starts the program without attaching to it; `devToolsPort` is where its DevTools listen.
export async function startProgram({
  args = [],
  home = makeHome(),
  env = {},
  cwd = repoRoot,
  program = programPath,
} = {}) {
  const displayName = await ensureDisplay();
  const port = await freePort();
  mkdirSync(join(home, "runtime"), { recursive: true, mode: 0o700 });
  const startedAt = Date.now();
  const child = spawn(program, args, {
    cwd,
    env: {
      PATH: process.env.PATH,
      HOME: home,
      DISPLAY: displayName,
      XDG_RUNTIME_DIR: join(home, "runtime"),
      QTWEBENGINE_DISABLE_SANDBOX: "1",
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      QTWEBENGINE_CHROMIUM_FLAGS: "--disable-gpu --disable-background-networking --disable-component-update",
      ...env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  let devToolsOpen = null;
  const devToolsReady = new Promise((resolve) => (devToolsOpen = resolve));
  const take = (chunk) => {
    output += chunk;
    // The engine writes this line once its DevTools server listens.
    if (devToolsOpen && /^DevTools listening on ws:\/\//m.test(output)) {
      devToolsOpen();
      devToolsOpen = null;
    }
  };
  child.stdout.on("data", take);
  child.stderr.on("data", take);
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));

  const app = {
    child,
    home,
    startedAt,
    devToolsPort: port,
    devToolsReady,
    exited,
    output: () => output,
    async stop() {
      if (app.browser) await app.browser.disconnect().catch(() => {});
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
        await exited;
        clearTimeout(timer);
      }
    },
    cleanup() {
      rmSync(home, { recursive: true, force: true });
    },
  };
  return app;
}

// How long a program that neither opens its DevTools endpoint nor exits is given: only a hung
// start takes so long, on however loaded a machine.
const hungStart = 180000;

// Resolves once the program of `app` says its DevTools endpoint listens, or throws once the
// program has exited without it.
export async function waitForDevTools(app) {
  let timer;
  const exitedFirst = app.exited.then(({ code, signal }) => {
    throw new Error(
      `the program exited (${code ?? signal}) before its DevTools endpoint opened:\n${app.output()}`,
    );
  });
  const hung = new Promise((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`the program ran ${hungStart / 1000} s without opening its DevTools endpoint`)),
      hungStart,
    );
  });
  try {
    await Promise.race([app.devToolsReady, exitedFirst, hung]);
  } finally {
    clearTimeout(timer);
    exitedFirst.catch(() => {});
  }
}

// Connects to the program of `app` and sets `app.browser` and `app.page`, the page whose address
// starts with `pagePrefix`; the program's own page is also waited on for its bridge.
export async function attachDevTools(app, { pagePrefix = "tavelin://localhost/", timeout = 15000 } = {}) {
  await waitForDevTools(app);
  app.browser = await puppeteer.connect({
    browserURL: `http://127.0.0.1:${app.devToolsPort}`,
    defaultViewport: null,
    protocolTimeout: Math.max(timeout, 180000),
  });
  const target = await app.browser.waitForTarget((t) => t.url().startsWith(pagePrefix), { timeout });
  app.page = await target.page();
  if (pagePrefix.startsWith("tavelin:"))
    await app.page.waitForFunction(() => document.readyState === "complete" && "__TAVELIN__" in window);
}

// The page's policy runs no script but the program's own: a test that adds a script of its own
// to the page lifts the policy for the page's next load, and reloads it.
export async function allowTestScripts(page) {
  await page.setBypassCSP(true);
  await page.reload();
  await page.waitForFunction(() => document.readyState === "complete" && "__TAVELIN__" in window);
}

// Reloads the page with the test harness hook installed, so that the interface hands the
// store and the file commands to `window.__TAVELIN_TEST__`. Only the test build's interface
// does (`testBuildPath`); the program's own holds no such hook.
export async function attachTestHarness(page) {
  await page.evaluateOnNewDocument(() => {
    window.__TAVELIN_TEST_HARNESS__ = (api) => {
      window.__TAVELIN_TEST__ = api;
    };
  });
  await page.reload();
  try {
    await page.waitForFunction(() => window.__TAVELIN_TEST__ !== undefined);
  } catch (error) {
    throw new Error(
      `the page handed nothing to the test harness: is it the test build's (${testBuildPath})?`,
      {
        cause: error,
      },
    );
  }
}

// Calls a host command from the page; answers { ok, value } or { ok: false, error }.
export function invoke(page, name, args) {
  return page.evaluate(
    (name, args) =>
      window.__TAVELIN__.invoke(name, args).then(
        (value) => ({ ok: true, value }),
        (error) => ({ ok: false, error }),
      ),
    name,
    args,
  );
}

// The program's managed X window (class "tavelin"), read with xwininfo and xprop.
export function xWindowState(displayName) {
  try {
    const tree = execFileSync("xwininfo", ["-display", displayName, "-root", "-tree"], { encoding: "utf8" });
    const id = /(0x[0-9a-f]+) "[^"]*": \("tavelin" "Tavelin"\)/.exec(tree)?.[1];
    if (!id) return { viewable: false, maximized: false, missing: true };
    const info = execFileSync("xwininfo", ["-display", displayName, "-id", id], { encoding: "utf8" });
    const props = execFileSync("xprop", ["-display", displayName, "-id", id, "_NET_WM_STATE", "WM_NAME"], {
      encoding: "utf8",
    });
    return {
      id,
      viewable: /Map State: IsViewable/.test(info),
      maximized: /_NET_WM_STATE_MAXIMIZED_VERT/.test(props) && /_NET_WM_STATE_MAXIMIZED_HORZ/.test(props),
      width: Number(/Width: (\d+)/.exec(info)?.[1]),
      height: Number(/Height: (\d+)/.exec(info)?.[1]),
      title: /WM_NAME\(\w+\) = "([^"]*)"/.exec(props)?.[1],
    };
  } catch {
    return { viewable: false, maximized: false, missing: true };
  }
}

export function readText(path) {
  return readFileSync(path, "utf8");
}
