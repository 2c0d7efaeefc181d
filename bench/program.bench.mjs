// The benchmark: starts the program's test build and a bare Qt WebEngine window under Xvfb with
// generated documents, drives the program with real input (DevTools key and mouse events) and
// prints one table of medians; the table and every run's numbers go to build/bench/.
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
import { watchPage } from "./page-watch.mjs";
import { checkListLines, writeBenchDocument } from "./documents.mjs";
import { summaryTable } from "./table.mjs";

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

// The longest stall of the GUI thread that the program's test build wrote ({start, duration},
// start in milliseconds since the epoch) overlapping [from, to]; null from a program that does not
// watch its GUI thread (it creates the file as it starts).
function longestGuiStall(file, from, to = Infinity) {
  if (!existsSync(file)) return null;
  const stalls = readFileSync(file, "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => JSON.parse(line));
  return Math.max(
    0,
    ...stalls
      .filter((stall) => stall.start + stall.duration >= from && stall.start <= to)
      .map((stall) => stall.duration),
  );
}

// The largest of values, some of which may be missing.
const largest = (values) => (values.every((value) => value === null) ? null : Math.max(...values));

// What the page's probe has seen of the start, once the rows are painted and the document is open
// (once its whole text is read and checked, which can come later); null until then. Run in the
// page by the watch, so it may name nothing outside itself.
function startSeen() {
  const probe = window.__BENCH__;
  if (probe === undefined || probe.rowsPainted === null) return null;
  if (probe.store !== undefined && probe.store.file.currentFile === null) return null;
  probe.documentOpen ??= Date.now();
  const end = Math.max(probe.rowsPainted, probe.documentOpen);
  const before = probe.longTasks.filter((task) => performance.timeOrigin + task.start < end);
  return {
    painted: probe.rowsPainted,
    open: probe.store === undefined ? null : probe.documentOpen,
    longestTask: Math.max(0, ...before.map((task) => task.duration)),
  };
}

// Starts a program and measures process start to rows painted and to the document open, as the
// page's probe saw them, and the longest tasks on the page and on the host's GUI thread until
// both; the benchmark attaches to the page only then.
async function start(program, args, pagePrefix) {
  const home = makeHome();
  const stallLog = join(home, "gui-stalls.jsonl");
  const app = await startProgram({
    program,
    args,
    home,
    env: { TAVELIN_TEST_PAGE_SCRIPT: probePath, TAVELIN_TEST_GUI_STALL_LOG: stallLog },
  });
  const stop = async () => {
    await app.stop();
    app.cleanup();
  };
  try {
    await waitForDevTools(app, openTimeout);
    const { painted, open, longestTask } = await watchPage(app.devToolsPort, pagePrefix, `(${startSeen})()`, {
      timeout: openTimeout,
    });
    await attachDevTools(app, { pagePrefix, timeout: openTimeout });
    await sleep(1500);
    return {
      page: app.page,
      child: app.child,
      stop,
      stallLog,
      startToRows: painted - app.startedAt,
      startToOpen: open === null ? null : open - app.startedAt,
      openLongestTask: longestTask,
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

// Presses a key (modifiers held) and measures key to next frame in the page, key to file written
// and the longest task in between, on the page and on the host's GUI thread. `painted`, when
// given, is a page function that answers whether the key's result is on screen; the frame is then
// the first one showing it.
async function measureKey(app, documentPath, code, { modifiers = [], painted = null, written = true } = {}) {
  const { page } = app;
  await page.evaluate(
    (code, painted) => {
      const shows = painted === null ? () => true : new Function("return (" + painted + ")()");
      window.__benchFrame = new Promise((resolve) => {
        const onKey = (event) => {
          if (event.code !== code) return;
          window.removeEventListener("keydown", onKey, true);
          const pressed = event.timeStamp;
          const frame = () =>
            requestAnimationFrame(() =>
              setTimeout(
                () => (shows() ? resolve({ frame: performance.now() - pressed, pressed }) : frame()),
                0,
              ),
            );
          frame();
        };
        window.addEventListener("keydown", onKey, true);
      });
    },
    code,
    painted,
  );
  const before = fileStamp(documentPath);
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  const pressedAt = Date.now();
  await page.keyboard.press(code);
  for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
  let fileWritten = null;
  if (written) {
    try {
      await waitFor(() => fileStamp(documentPath) !== before, {
        timeout: saveTimeout,
        interval: 2,
        what: "the save",
      });
      fileWritten = Date.now() - pressedAt;
    } catch {
      // Left empty in the table: the key wrote nothing.
    }
  }
  const { frame, pressed } = await page.evaluate(() => window.__benchFrame);
  await sleep(300);
  const longestTask = await page.evaluate(
    (pressed) =>
      Math.max(
        0,
        ...window.__BENCH__.longTasks.filter((task) => task.start >= pressed - 1).map((t) => t.duration),
      ),
    pressed,
  );
  return { frame, fileWritten, longestTask, guiLongestTask: longestGuiStall(app.stallLog, pressedAt) };
}

const quantile = (values, q) => {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

async function programRun(documentPath) {
  const app = await start(programPath, [documentPath], "tavelin://localhost/");
  try {
    const { page } = app;
    const result = {
      startToRows: app.startToRows,
      startToOpen: app.startToOpen,
      openLongestTask: app.openLongestTask,
      openGuiLongestTask: app.openGuiLongestTask,
      memory: app.memory,
    };
    const firstRow = await page.$(".columns-container .column .item");
    await firstRow.click();
    await sleep(300);
    await page.keyboard.press("Enter");
    await sleep(300);
    const typing = [];
    for (const key of typedKeys) {
      typing.push(await measureKey(app, documentPath, `Key${key.toUpperCase()}`, { written: false }));
      await sleep(30);
    }
    result.typingP50 = quantile(
      typing.map((t) => t.frame),
      0.5,
    );
    result.typingP95 = quantile(
      typing.map((t) => t.frame),
      0.95,
    );
    result.typingLongestTask = Math.max(...typing.map((t) => t.longestTask));
    result.typingGuiLongestTask = largest(typing.map((t) => t.guiLongestTask));
    result.escape = await measureKey(app, documentPath, "Escape");
    result.insert = await measureKey(app, documentPath, "Insert");
    await page.keyboard.press("Escape");
    await sleep(500);
    result.delete = await measureKey(app, documentPath, "Delete");
    result.undo = await measureKey(app, documentPath, "KeyZ", { modifiers: ["Control"] });
    result.redo = await measureKey(app, documentPath, "KeyY", { modifiers: ["Control"] });
    await page.evaluate(
      (text) => window.__TAVELIN__.invoke("plugin:clipboard-manager|write_text", { text }),
      checkListLines(pasteCount),
    );
    result.paste = await measureKey(app, documentPath, "KeyV", {
      modifiers: ["Control"],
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

async function bareRun() {
  const app = await start(barePath, [barePage], "file://");
  await app.stop();
  return { startToRows: app.startToRows, memory: app.memory };
}

const median = (values) => {
  const present = values.filter((value) => value !== null && value !== undefined && Number.isFinite(value));
  if (present.length === 0) return null;
  const sorted = present.sort((x, y) => x - y);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const path = (object, keys) => keys.split(".").reduce((value, key) => value?.[key], object);

const rows = [
  ["open: start to rows painted (ms)", "program.startToRows"],
  ["open: bare engine (ms)", "bare.startToRows"],
  ["open: program / bare", "ratio"],
  ["open: start to document open (ms)", "program.startToOpen"],
  ["open: longest task (ms)", "program.openLongestTask"],
  ["open: longest GUI-thread task (ms)", "program.openGuiLongestTask"],
  ["typing: key to frame p50 (ms)", "program.typingP50"],
  ["typing: key to frame p95 (ms)", "program.typingP95"],
  ["typing: longest task (ms)", "program.typingLongestTask"],
  ["typing: longest GUI-thread task (ms)", "program.typingGuiLongestTask"],
  ...["escape", "insert", "delete", "undo", "redo"].flatMap((kind) => [
    [`${kind}: key to frame (ms)`, `program.${kind}.frame`],
    [`${kind}: key to file written (ms)`, `program.${kind}.fileWritten`],
    [`${kind}: longest task (ms)`, `program.${kind}.longestTask`],
    [`${kind}: longest GUI-thread task (ms)`, `program.${kind}.guiLongestTask`],
  ]),
  [`paste ${pasteCount} lines: key to rows painted (ms)`, "program.paste.frame"],
  [`paste: key to file written (ms)`, "program.paste.fileWritten"],
  [`paste: longest task (ms)`, "program.paste.longestTask"],
  [`paste: longest GUI-thread task (ms)`, "program.paste.guiLongestTask"],
  ["memory after open, all processes (MB)", "program.memory"],
  ["memory after the work (MB)", "program.memoryAfterWork"],
  ["memory, bare engine (MB)", "bare.memory"],
];

async function main() {
  if (!existsSync(programPath)) throw new Error(`no program at ${programPath}`);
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
      const bare = await bareRun();
      perRun.push({ program, bare, ratio: program.startToRows / bare.startToRows });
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
  process.exit(0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
