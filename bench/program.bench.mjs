// The benchmark: starts the program's test build and a bare Qt WebEngine window under Xvfb with
// generated documents, drives them with real X input (xdotool) and measures each input twice: in
// the page, to the first frame after it changed that no long task follows, and at the X server, to
// the first change of the framebuffer. It prints one table of medians; the table and every run's
// numbers go to build/bench/.
//
// BENCH_SIZES (default "1000,10000,100000") and BENCH_RUNS (default 3) choose the work.
// BENCH_PROGRAM names another build of the program's test build to measure (default this tree's),
// BENCH_LABEL its name in the output (default its source commit); bench/compare.mjs sets two
// reports side by side.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import {
  attachDevTools,
  makeHome,
  repoRoot,
  startProgram,
  testBuildPath,
  waitFor,
  waitForDevTools,
} from "../e2e/harness.mjs";
import { longestGuiStall } from "./gui-stalls.mjs";
import { watchPage } from "./page-watch.mjs";
import { startScreen, startXInput, watchFramebuffer } from "./screen.mjs";
import { checkListLines, writeBenchDocument } from "./documents.mjs";
import { median, summaryTable } from "./table.mjs";

const sizes = (process.env.BENCH_SIZES ?? "1000,10000,100000").split(",").map(Number);
const runs = Number(process.env.BENCH_RUNS ?? 3);
const programPath = resolve(process.env.BENCH_PROGRAM || testBuildPath);
const outDir = join(repoRoot, "build", "bench");
const barePath = join(outDir, "bare", "bare_engine");
const barePage = join(repoRoot, "bench", "bare", "page.html");
const probePath = join(repoRoot, "bench", "probe.js");
const pasteCount = 10000;
const typedKeys = "abcdefghijklmnopqrst";
// Generous: a slow build has taken 45 s for one commit at 100k items and over a minute to open.
const saveTimeout = 300000;
const openTimeout = 600000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The display, its framebuffer watch and the X input, made once in main().
let screen;
let framebuffer;
let xInput;

// Proportional set size of the process and all its descendants, in MB.
function memoryOfTree(rootPid) {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // The process ended meanwhile.
    }
  }
  const tree = new Set([rootPid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parents)
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grown = true;
      }
  }
  let kilobytes = 0;
  for (const pid of tree) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      kilobytes += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // The process ended meanwhile.
    }
  }
  return kilobytes / 1024;
}

// The program's source commit, for the output's label.
function sourceCommit(program) {
  try {
    return execFileSync("git", ["-C", dirname(program), "rev-parse", "--short", "HEAD"], {
      encoding: "utf8",
    }).trim();
  } catch {
    return null;
  }
}

// The largest of values, some of which may be missing.
const largest = (values) => (values.every((value) => value === null) ? null : Math.max(...values));

// What the page's probe has seen of the start, once the rows are painted and the document is open
// (once its whole text is read and checked, which can come later) and, where a click was given on
// the first rows, once its effect is painted; null until then. Run in the page by the watch, so it
// may name nothing outside itself.
function startSeen(clickGiven) {
  const probe = window.__BENCH__;
  if (probe === undefined || probe.rowsPainted === null) return null;
  if (probe.store !== undefined && probe.store.file.currentFile === null) return null;
  probe.documentOpen ??= Date.now();
  // A click that has not shown within a while after the open missed: the run reports no usable time.
  const clickPending = clickGiven && (probe.clicked === undefined || probe.shown === null);
  if (clickPending && Date.now() - probe.documentOpen < 10000) return null;
  const end = Math.max(probe.rowsPainted, probe.documentOpen);
  const usable = clickGiven ? probe.shown : null;
  const longestIn = (from, to) =>
    Math.max(
      0,
      ...probe.longTasks
        .filter((task) => {
          const start = performance.timeOrigin + task.start;
          return start >= from && start < to;
        })
        .map((task) => task.duration),
    );
  return {
    painted: probe.rowsPainted,
    open: probe.store === undefined ? null : probe.documentOpen,
    usable,
    longestTask: longestIn(-Infinity, end),
    longestTaskAfterRows: usable === null ? null : longestIn(probe.rowsPainted, usable),
  };
}

// Once the first rows are painted and the pointer has moved over the page: the id of the root
// column's second row and a point of its text on the screen, and the watch for its selection set
// up; null until then. The point is near the text's start: the columns may still take their
// widths. Run in the page by the watch.
function rowToClick() {
  const probe = window.__BENCH__;
  if (probe === undefined || probe.rowsPainted === null || probe.pointer === null) return null;
  const row = document.querySelectorAll('.column[data-id="root"] .item')[1];
  const text = row?.querySelector(".item-text");
  if (text === undefined || text === null) return null;
  const box = text.getBoundingClientRect();
  const id = row.dataset.id;
  probe.clicked = id;
  probe.whenShown(`.item-container[data-state="selected"][data-id="${id}"]`);
  const { clientX, clientY, screenX, screenY } = probe.pointer;
  return {
    id,
    x: screenX - clientX + box.x + Math.min(8, box.width / 2),
    y: screenY - clientY + box.y + box.height / 2,
  };
}

// Gives a click at the X server on the root column's second row as soon as the first rows are
// painted: the frame that shows the row selected tells when the document took its first input.
// The pointer moves over the window while the page starts, so that the page knows where it lies
// on the screen by then and the click follows the rows with one question and one command.
async function clickFirstRows(app) {
  const watch = (expression) =>
    watchPage(app.devToolsPort, "tavelin://localhost/", expression, { timeout: openTimeout, interval: 2 });
  let located = false;
  const moving = (async () => {
    for (let step = 0; !located; step++) {
      await xInput.send(`mousemove ${300 + (step % 2)} 300`);
      await sleep(20);
    }
  })();
  try {
    const row = await watch(`(${rowToClick})()`);
    // A move under way goes before the click; none follows it.
    located = true;
    await xInput.send(`mousemove ${Math.round(row.x)} ${Math.round(row.y)} click 1`);
  } finally {
    located = true;
    await moving;
  }
}

// Starts a program and measures process start to rows painted and to the document open, as the
// page's probe saw them, and the longest tasks on the page and on the host's GUI thread until
// both; with `clickRows`, also to the document usable (see clickFirstRows) and the longest task on
// the page from the rows painted until then. The benchmark attaches to the page only then.
async function start(program, args, pagePrefix, env = {}, { clickRows = false } = {}) {
  const home = makeHome();
  const stallLog = join(home, "gui-stalls.jsonl");
  const app = await startProgram({
    program,
    args,
    home,
    env: { TAVELIN_TEST_PAGE_SCRIPT: probePath, TAVELIN_TEST_GUI_STALL_LOG: stallLog, ...env },
  });
  const stop = async () => {
    await app.stop();
    app.cleanup();
  };
  try {
    await waitForDevTools(app);
    const clicked = clickRows ? clickFirstRows(app) : null;
    // Its failure is awaited below; the watch may fail first.
    clicked?.catch(() => {});
    const seen = await watchPage(app.devToolsPort, pagePrefix, `(${startSeen})(${clickRows})`, {
      timeout: openTimeout,
    });
    await clicked;
    const { painted, open, usable, longestTask, longestTaskAfterRows } = seen;
    await attachDevTools(app, { pagePrefix, timeout: openTimeout });
    await sleep(1500);
    // X input goes to the focused window.
    const window = await xInput.windowOf(app.child.pid);
    await xInput.send(`windowactivate --sync ${window}`);
    return {
      window,
      page: app.page,
      child: app.child,
      stop,
      stallLog,
      startToRows: painted - app.startedAt,
      startToOpen: open === null ? null : open - app.startedAt,
      startToUsable: usable === null ? null : usable - app.startedAt,
      openLongestTask: longestTask,
      openLongestTaskAfterRows: longestTaskAfterRows,
      openGuiLongestTask: longestGuiStall(stallLog, app.startedAt, Math.max(painted, open ?? painted)),
      memory: memoryOfTree(app.child.pid),
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

const fileStamp = (path) => {
  const stat = statSync(path, { bigint: true });
  return `${stat.ino}:${stat.mtimeNs}:${stat.size}`;
};

// The page's side of a measured input, run in the page before it: from the input event (`type`,
// for a key event its `code`) to the first frame painted once the page has changed for it, and
// shows its result where `painted` (a page function) is given, that no long task follows within
// 100 ms: a frame with one behind it leaves the page unanswering.
function armInputWatch(type, code, painted, timeout) {
  const shows = painted === null ? () => true : new Function("return (" + painted + ")()");
  const followedWithin = 100;
  window.__benchFrame = new Promise((resolve) => {
    const onInput = (event) => {
      if (code !== null && event.code !== code) return;
      window.removeEventListener(type, onInput, true);
      const pressed = event.timeStamp;
      let changed = false;
      const changes = new MutationObserver(() => (changed = true));
      changes.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
      const frames = [];
      const done = (at) => {
        changes.disconnect();
        resolve({ frame: at === null ? null : at - pressed, pressed });
      };
      // A long task is reported after it ends: a frame is judged once that time has passed.
      const judged = () => {
        const { longTasks } = window.__BENCH__;
        for (const at of frames) {
          if (performance.now() < at + followedWithin + 50) return false;
          const followed = longTasks.some(
            (task) => task.start + task.duration > at && task.start <= at + followedWithin,
          );
          if (!followed) {
            done(at);
            return true;
          }
        }
        return false;
      };
      const frame = () =>
        requestAnimationFrame(() => {
          const showing = changed && shows();
          setTimeout(() => {
            if (showing) frames.push(performance.now());
            if (judged()) return;
            if (performance.now() - pressed > timeout) done(null);
            else frame();
          }, 0);
        });
      frame();
    };
    window.addEventListener(type, onInput, true);
  });
}

// Gives an input through the X server (an xdotool command) and measures it in the page (input to
// frame, see armInputWatch) and at the X server (input to the framebuffer's first change), and
// input to file written, and the longest task in between, on the page and on the host's GUI
// thread. `event` and `code` name the input's event in the page.
async function measureInput(
  app,
  documentPath,
  input,
  { event = "keydown", code = null, painted = null, written = true },
) {
  const { page } = app;
  await page.evaluate(armInputWatch, event, code, painted, saveTimeout);
  const before = written ? fileStamp(documentPath) : null;
  let sentAt = null;
  const sent = deferred();
  const pixels = framebuffer.inputToPixels(async () => {
    sentAt = await xInput.send(input);
    sent.resolve();
    return sentAt;
  });
  let fileWritten = null;
  if (written) {
    await sent.promise;
    try {
      await waitFor(() => fileStamp(documentPath) !== before, {
        timeout: saveTimeout,
        interval: 2,
        what: "the save",
      });
      fileWritten = Date.now() - sentAt;
    } catch {
      // Left empty in the table: the input wrote nothing.
    }
  }
  const { frame, pressed } = await page.evaluate(() => window.__benchFrame);
  const toPixels = await pixels;
  await sleep(300);
  const longestTask = await page.evaluate(
    (pressed) =>
      Math.max(
        0,
        ...window.__BENCH__.longTasks.filter((task) => task.start >= pressed - 1).map((t) => t.duration),
      ),
    pressed,
  );
  return {
    frame,
    pixels: toPixels,
    fileWritten,
    longestTask,
    guiLongestTask: longestGuiStall(app.stallLog, sentAt),
  };
}

function deferred() {
  let resolve;
  const promise = new Promise((settle) => (resolve = settle));
  return { promise, resolve };
}

// Types the letters one key at a time, each measured; answers the frames' and the pixels' p50 and
// p95 and the longest tasks.
async function measureTyping(app, documentPath) {
  const typing = [];
  for (const key of typedKeys) {
    typing.push(
      await measureInput(app, documentPath, `key --delay 0 ${key}`, {
        code: `Key${key.toUpperCase()}`,
        written: false,
      }),
    );
    await sleep(30);
  }
  const frames = typing.map((t) => t.frame);
  const pixels = typing.map((t) => t.pixels).filter((value) => value !== null);
  return {
    typingP50: quantile(frames, 0.5),
    typingP95: quantile(frames, 0.95),
    typingPixelsP50: pixels.length > 0 ? quantile(pixels, 0.5) : null,
    typingPixelsP95: pixels.length > 0 ? quantile(pixels, 0.95) : null,
    typingLongestTask: Math.max(...typing.map((t) => t.longestTask)),
    typingGuiLongestTask: largest(typing.map((t) => t.guiLongestTask)),
  };
}

// Moves the X pointer to a point of the page, given in its CSS pixels; the window's origin is
// found once per window from where a first move lands.
const pageOrigins = new Map();
async function pointerTo(app, x, y) {
  let origin = pageOrigins.get(app.window);
  if (origin === undefined) {
    await app.page.evaluate(() => {
      window.__benchPointer = new Promise((resolve) =>
        window.addEventListener("mousemove", (event) => resolve([event.clientX, event.clientY]), {
          once: true,
          capture: true,
        }),
      );
    });
    await xInput.send(`mousemove --window ${app.window} 200 200`);
    const [clientX, clientY] = await app.page.evaluate(() => window.__benchPointer);
    origin = [200 - clientX, 200 - clientY];
    pageOrigins.set(app.window, origin);
  }
  await xInput.send(
    `mousemove --window ${app.window} ${Math.round(x + origin[0])} ${Math.round(y + origin[1])}`,
  );
}

const quantile = (values, q) => {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

// The rows of a column, by its parent's id, as the page draws them: their ids and boxes.
function columnRows(columnId) {
  return [...document.querySelectorAll(`.column[data-id="${columnId}"] .item`)].map((row) => {
    const box = row.getBoundingClientRect();
    return { id: row.dataset.id, x: box.x + box.width / 2, y: box.y, height: box.height };
  });
}

// A page function: whether no drawn row has this id.
const rowGone = (id) => `() => document.querySelector('.columns-container .item[data-id="${id}"]') === null`;

async function programRun(documentPath) {
  const app = await start(programPath, [documentPath], "tavelin://localhost/", {}, { clickRows: true });
  try {
    const { page } = app;
    const result = {
      startToRows: app.startToRows,
      startToOpen: app.startToOpen,
      startToUsable: app.startToUsable,
      openLongestTask: app.openLongestTask,
      openLongestTaskAfterRows: app.openLongestTaskAfterRows,
      openGuiLongestTask: app.openGuiLongestTask,
      memory: app.memory,
    };
    // The first row is the big folder, a tenth of the document: it opens in the second column.
    const firstRow = await page.$(".columns-container .column .item");
    const bigFolder = await firstRow.evaluate((row) => row.dataset.id);
    await firstRow.click();
    await sleep(300);
    await page.keyboard.press("Enter");
    await sleep(300);
    Object.assign(result, await measureTyping(app, documentPath));
    result.escape = await measureInput(app, documentPath, "key --delay 0 Escape", { code: "Escape" });
    result.insert = await measureInput(app, documentPath, "key --delay 0 Insert", { code: "Insert" });
    await page.keyboard.press("Escape");
    await sleep(500);
    result.delete = await measureInput(app, documentPath, "key --delay 0 Delete", { code: "Delete" });
    result.undo = await measureInput(app, documentPath, "key --delay 0 ctrl+z", { code: "KeyZ" });
    result.redo = await measureInput(app, documentPath, "key --delay 0 ctrl+y", { code: "KeyY" });

    // A row from the middle of the big folder's first screen is cut.
    await firstRow.click();
    await sleep(300);
    const rows = await page.evaluate(columnRows, bigFolder);
    const cutRow = rows[4];
    await page.mouse.click(cutRow.x, cutRow.y + cutRow.height / 2);
    await sleep(300);
    result.cut = await measureInput(app, documentPath, "key --delay 0 ctrl+x", {
      code: "KeyX",
      painted: rowGone(cutRow.id),
    });

    // The second row is dragged below the sixth with the X pointer; the release is measured.
    const [, from, , , , , to] = await page.evaluate(columnRows, bigFolder);
    await pointerTo(app, from.x, from.y + from.height / 2);
    await xInput.send("mousedown 1");
    const steps = 12;
    for (let step = 1; step <= steps; step++) {
      const y =
        from.y + from.height / 2 + ((to.y + to.height * 0.9 - from.y - from.height / 2) * step) / steps;
      await pointerTo(app, from.x, y);
      await sleep(16);
    }
    await sleep(200);
    result.drag = await measureInput(app, documentPath, "mouseup 1", { event: "mouseup" });

    await page.evaluate(
      (text) => window.__TAVELIN__.invoke("plugin:clipboard-manager|write_text", { text }),
      checkListLines(pasteCount),
    );
    result.paste = await measureInput(app, documentPath, "key --delay 0 ctrl+v", {
      code: "KeyV",
      painted: String(() =>
        [...document.querySelectorAll(".columns-container .item")].some((row) =>
          row.textContent.includes("Pasted task"),
        ),
      ),
    });
    result.memoryAfterWork = memoryOfTree(app.child.pid);
    return result;
  } finally {
    await app.stop();
  }
}

// A commit as soon as the document is open (an Insert below the row clicked while it loaded): its
// save finds the records not yet handed to the host after the open, so its file written and longest
// task show what that hand-off costs the first save.
async function firstSaveRun(documentPath) {
  const app = await start(programPath, [documentPath], "tavelin://localhost/", {}, { clickRows: true });
  try {
    return await measureInput(app, documentPath, "key --delay 0 Insert", { code: "Insert" });
  } finally {
    await app.stop();
  }
}

// What the program sets for itself before its engine starts, given to the bare engine: composing
// in software without a GPU, and the page's script kept uncompressed (see src/platform/web_view.cpp).
const bareEnvironment = {
  QT_QUICK_BACKEND: "software",
  QTWEBENGINE_CHROMIUM_FLAGS:
    "--disable-gpu --disable-background-networking --disable-component-update --disable-features=CompressParkableStrings",
};

// The bare engine, composed as the program composes itself: its start, and typing into its
// editable row measured as the program's.
async function bareRun() {
  const app = await start(barePath, [barePage], "file://", bareEnvironment);
  try {
    await app.page.evaluate(() => {
      const row = document.querySelector(".bench-row");
      row.focus();
      getSelection().selectAllChildren(row);
      getSelection().collapseToEnd();
    });
    await sleep(300);
    const typing = await measureTyping(app, null);
    return {
      startToRows: app.startToRows,
      memory: app.memory,
      typingP50: typing.typingP50,
      typingP95: typing.typingP95,
      typingPixelsP50: typing.typingPixelsP50,
      typingPixelsP95: typing.typingPixelsP95,
    };
  } finally {
    await app.stop();
  }
}

// The fair floor of an open: the bare engine, composed as the program, reads the same document
// file, parses it with one JSON.parse and draws its first 40 rows.
async function bareOpenRun(documentPath) {
  const app = await start(barePath, [barePage, documentPath], "file://", bareEnvironment);
  try {
    return { startToRows: app.startToRows };
  } finally {
    await app.stop();
  }
}

const path = (object, keys) => keys.split(".").reduce((value, key) => value?.[key], object);

const commitKinds = ["escape", "insert", "delete", "undo", "redo", "cut", "drag"];

const rows = [
  ["open: start to rows painted (ms)", "program.startToRows"],
  ["open: bare engine (ms)", "bare.startToRows"],
  ["open: program / bare", "ratio"],
  ["open: start to document open (ms)", "program.startToOpen"],
  ["open: start to document usable (ms)", "program.startToUsable"],
  ["open: fair floor, bare engine reads and draws the document (ms)", "bareOpen.startToRows"],
  ["open: usable / fair floor", "usableRatio"],
  ["open: longest task from rows painted to usable (ms)", "program.openLongestTaskAfterRows"],
  ["open: longest task (ms)", "program.openLongestTask"],
  ["open: longest GUI-thread task (ms)", "program.openGuiLongestTask"],
  ["typing: key to frame p50 (ms)", "program.typingP50"],
  ["typing: key to frame p95 (ms)", "program.typingP95"],
  ["typing: key to pixels p50 (ms)", "program.typingPixelsP50"],
  ["typing: key to pixels p95 (ms)", "program.typingPixelsP95"],
  ["typing, bare engine: key to frame p50 (ms)", "bare.typingP50"],
  ["typing, bare engine: key to frame p95 (ms)", "bare.typingP95"],
  ["typing, bare engine: key to pixels p50 (ms)", "bare.typingPixelsP50"],
  ["typing, bare engine: key to pixels p95 (ms)", "bare.typingPixelsP95"],
  ["typing: longest task (ms)", "program.typingLongestTask"],
  ["typing: longest GUI-thread task (ms)", "program.typingGuiLongestTask"],
  ...commitKinds.flatMap((kind) => [
    [`${kind}: input to frame (ms)`, `program.${kind}.frame`],
    [`${kind}: input to pixels (ms)`, `program.${kind}.pixels`],
    [`${kind}: input to file written (ms)`, `program.${kind}.fileWritten`],
    [`${kind}: longest task (ms)`, `program.${kind}.longestTask`],
    [`${kind}: longest GUI-thread task (ms)`, `program.${kind}.guiLongestTask`],
  ]),
  ["first save after open: input to file written (ms)", "firstSave.fileWritten"],
  ["first save after open: longest task (ms)", "firstSave.longestTask"],
  ["first save after open: longest GUI-thread task (ms)", "firstSave.guiLongestTask"],
  [`paste ${pasteCount} lines: key to rows painted (ms)`, "program.paste.frame"],
  [`paste: key to pixels (ms)`, "program.paste.pixels"],
  [`paste: key to file written (ms)`, "program.paste.fileWritten"],
  [`paste: longest task (ms)`, "program.paste.longestTask"],
  [`paste: longest GUI-thread task (ms)`, "program.paste.guiLongestTask"],
  ["memory after open, all processes (MB)", "program.memory"],
  ["memory after the work (MB)", "program.memoryAfterWork"],
  ["memory, bare engine (MB)", "bare.memory"],
];

async function main() {
  if (!existsSync(programPath)) throw new Error(`no program at ${programPath}`);
  screen = await startScreen();
  // The harness starts the programs on this display.
  process.env.TAVELIN_E2E_DISPLAY = screen.display;
  framebuffer = watchFramebuffer(screen.framebuffer);
  xInput = startXInput(screen.display);
  const commit = sourceCommit(programPath);
  const program = { label: process.env.BENCH_LABEL || commit || "program", path: programPath, commit };
  mkdirSync(outDir, { recursive: true });
  const documentsDir = join(outDir, "documents");
  mkdirSync(documentsDir, { recursive: true });
  const all = {};
  const summary = {};
  for (const size of sizes) {
    const source = join(documentsDir, `source-${size}.tvl`);
    writeBenchDocument(source, size);
    const perRun = [];
    for (let run = 0; run < runs; run++) {
      // Every run works on a fresh copy: the work changes the document.
      const documentPath = join(documentsDir, `run-${size}.tvl`);
      writeFileSync(documentPath, readFileSync(source));
      const program = await programRun(documentPath);
      writeFileSync(documentPath, readFileSync(source));
      const firstSave = await firstSaveRun(documentPath);
      const bare = await bareRun();
      const bareOpen = await bareOpenRun(source);
      perRun.push({
        program,
        firstSave,
        bare,
        bareOpen,
        ratio: program.startToRows / bare.startToRows,
        usableRatio: program.startToUsable / bareOpen.startToRows,
      });
      console.error(`size ${size}, run ${run + 1}/${runs} done`);
    }
    all[size] = perRun;
    summary[size] = Object.fromEntries(
      rows.map(([label, key]) => [label, median(perRun.map((r) => path(r, key)))]),
    );
  }
  const report = { date: new Date().toISOString(), program, runs, sizes, summary, runsData: all };
  report.table = summaryTable([report]);
  console.log(`${program.label} (${program.path}), medians of ${runs} runs\n\n${report.table}`);
  const fileLabel = program.label.replace(/[^A-Za-z0-9_-]/g, "_");
  const file = join(outDir, `bench-${fileLabel}-${report.date.replace(/[:.]/g, "-")}.json`);
  writeFileSync(file, JSON.stringify(report, null, 2));
  writeFileSync(join(outDir, `latest-${fileLabel}.json`), JSON.stringify(report, null, 2));
  writeFileSync(join(outDir, "latest.json"), JSON.stringify(report, null, 2));
  console.log(`\nwritten to ${file}`);
  xInput.stop();
  await framebuffer.stop();
  process.exit(0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
