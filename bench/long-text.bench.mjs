// Opening a document whose text is one long item against the same bytes over many items: the
// reader's cost should follow the text's length, not the length of its longest item. Starts the
// program's test build with each document, measures process start to the document open (its
// whole text read and checked) and the page's longest task until then, and prints the medians
// and their ratio; the report goes to build/bench/.
//
// BENCH_LONG_TEXT_MB (default 10) chooses the text's size, BENCH_RUNS (default 3) the runs.
import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { repoRoot, startProgram, testBuildPath, waitForDevTools } from "../e2e/harness.mjs";
import { median } from "./table.mjs";
import { watchPage } from "./page-watch.mjs";

const megabytes = Number(process.env.BENCH_LONG_TEXT_MB ?? 10);
const runs = Number(process.env.BENCH_RUNS ?? 3);
const programPath = resolve(process.env.BENCH_PROGRAM || testBuildPath);
const outDir = join(repoRoot, "build", "bench");
const probePath = join(repoRoot, "bench", "probe.js");
const openTimeout = 600000;

const id = (n) => "l" + n.toString(36).padStart(23, "0");
const record = (n, text) =>
  JSON.stringify({
    id: id(n),
    parent_id: "root",
    position: "a" + n.toString(36).padStart(4, "0"),
    text,
    finished: false,
    finishedAt: null,
    trashed: false,
    trashedAt: null,
    createdAt: "2025-03-01T09:15:02.123Z",
    updatedAt: "2025-03-01T09:15:02.123Z",
  });

/** A document of `bytes` bytes: one item holding nearly all of them, or items of 200-character texts. */
function documentText(bytes, oneItem) {
  if (oneItem) {
    const frame = record(0, "").length + 2;
    return `[${record(0, "long text ".repeat(Math.ceil((bytes - frame) / 10)).slice(0, bytes - frame))}]`;
  }
  const records = [];
  let length = 1;
  for (let n = 0; length < bytes; n++) {
    const text = `item ${n} `.padEnd(200, "abcdefghij");
    records.push(record(n, text));
    length += records.at(-1).length + 1;
  }
  return `[${records.join(",")}]`;
}

// Process start to the document open, and the page's longest task before it, as the probe saw
// them; null until it is open. Run in the page by the watch, so it names nothing outside itself.
function openSeen() {
  const probe = window.__BENCH__;
  if (probe === undefined || probe.store === undefined || probe.store.file.currentFile === null) return null;
  const open = Date.now();
  const before = probe.longTasks.filter((task) => performance.timeOrigin + task.start < open);
  return { open, longestTask: Math.max(0, ...before.map((task) => task.duration)) };
}

async function openRun(documentPath) {
  const app = await startProgram({
    program: programPath,
    args: [documentPath],
    env: { TAVELIN_TEST_PAGE_SCRIPT: probePath },
  });
  try {
    await waitForDevTools(app);
    const { open, longestTask } = await watchPage(
      app.devToolsPort,
      "tavelin://localhost/",
      `(${openSeen})()`,
      {
        timeout: openTimeout,
      },
    );
    return { startToOpen: open - app.startedAt, longestTask };
  } finally {
    await app.stop();
    app.cleanup();
  }
}

async function main() {
  const documentsDir = join(outDir, "documents");
  mkdirSync(documentsDir, { recursive: true });
  const bytes = Math.round(megabytes * 1e6);
  const kinds = [
    ["one item", true],
    ["many items", false],
  ];
  const summary = {};
  const runsData = {};
  for (const [kind, oneItem] of kinds) {
    const documentPath = join(documentsDir, `long-text-${oneItem ? "one" : "many"}.tvl`);
    writeFileSync(documentPath, documentText(bytes, oneItem));
    runsData[kind] = [];
    for (let run = 0; run < runs; run++) {
      runsData[kind].push(await openRun(documentPath));
      console.error(`${kind}, run ${run + 1}/${runs} done`);
    }
    summary[kind] = {
      startToOpen: median(runsData[kind].map((r) => r.startToOpen)),
      longestTask: median(runsData[kind].map((r) => r.longestTask)),
    };
  }
  const ratio = summary["one item"].startToOpen / summary["many items"].startToOpen;
  const lines = [
    `| ${megabytes} MB document | start to document open (ms) | longest page task (ms) |`,
    "| --- | --- | --- |",
    ...kinds.map(
      ([kind]) => `| ${kind} | ${summary[kind].startToOpen} | ${summary[kind].longestTask.toFixed(0)} |`,
    ),
    `| one item / many items | ${ratio.toFixed(2)} | |`,
  ];
  console.log(`medians of ${runs} runs (${programPath})\n\n${lines.join("\n")}`);
  const report = {
    date: new Date().toISOString(),
    program: programPath,
    megabytes,
    runs,
    summary,
    ratio,
    runsData,
  };
  writeFileSync(join(outDir, "latest-long-text.json"), JSON.stringify(report, null, 2));
  // The target: a long item opens in at most twice the time of the same bytes over many items.
  console.log(`\ntarget (one item at most twice many items): ${ratio <= 2 ? "met" : "missed"}`);
  process.exit(0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
