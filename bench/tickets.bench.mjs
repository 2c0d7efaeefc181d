// Tickets in the program's own web engine. First the time to draw one ticket and encode it for
// the printer, for tickets of 10, 100 and 900 lines: the print's own way, timed inside a worker
// as the ticket worker does it (drawn on white, its pixels read as a video frame, encoded: print;
// the pixels' and the encoding's shares measured apart), with the same bytes as the old way on the
// page's thread, the picture read pixel by pixel and encoded (draw, encode), kept for reference,
// as is the whole round trip through the ticket worker from the page (roundTrip); then the time
// the host module takes to turn those bytes into the bridge's base64 text, which the print
// spends on the page's thread after the worker's part.
// Aims: at most 5 ms for 10 lines and 500 ms for 900, the print's way, and set beside them the
// print's round trip as the page waits for it (the worker's round trip and the base64 text,
// medianPrintRoundTripMs, withinAimRoundTrip). Then the print dialog
// opened with Ctrl+P on 1 ticket, 50 eleven-line tickets and one 900-line ticket, and printed to
// a private CUPS scheduler: Ctrl+P to the first frame with the spinner (aim 100 ms), to all
// previews shown (aim 600 ms for 50), the longest wait of the keys pressed every 20 ms until
// then (aim 100 ms), the page's longest task from Ctrl+P until the job is handed over (aim
// 50 ms), also split into before Print is pressed and from then on, and the longest stall of the
// host's GUI thread from Print until then (aim under 50 ms; the test build notes stalls of 50 ms
// and more only, so 0 when there is none).
// Both run in the program's test build, whose interface hands the dialog's cases the store (the
// release interface holds no test harness); BENCH_PROGRAM names another test build to measure
// (default this tree's).
import { rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import {
  allowTestScripts,
  attachTestHarness,
  launch,
  makeHome,
  repoRoot,
  testBuildPath,
  waitFor,
} from "../e2e/harness.mjs";
import { longestGuiStall } from "./gui-stalls.mjs";
import { buildTestPage, testPageScript } from "../e2e/test-page.mjs";
import { startScheduler } from "../e2e/cups-scheduler.mjs";
import { itemId, openDocument, writeDocument } from "../e2e/document-window.mjs";

const cases = [
  { lines: 10, runs: 30 },
  { lines: 100, runs: 15 },
  { lines: 900, runs: 4 },
];
const aimMs = { 10: 5, 900: 500 };

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const program = resolve(process.env.BENCH_PROGRAM || testBuildPath);
const outDir = await buildTestPage(join(repoRoot, "ui", "printing", "testing", "browser"));
const app = await launch({ program });
let results;
try {
  await allowTestScripts(app.page);
  await app.page.addScriptTag({ type: "module", content: testPageScript(outDir) });
  await app.page.waitForFunction(() => window.ticketHarness !== undefined);
  results = [];
  for (const { lines, runs } of cases) {
    const timings = await app.page.evaluate(
      async (lines, runs) => {
        const { renderPrintItem, EscPosEncoder, encodeTickets, toBase64, timePrintInWorker } =
          window.ticketHarness;
        // A folder ticket: one title line and a checklist entry on each further line.
        const ticket = {
          id: "bench",
          title: "Weekly groceries",
          breadcrumb: [],
          checklist: Array.from({ length: lines - 1 }, (_, n) => `Item number ${n + 1} of the list`),
        };
        const once = async () => {
          const start = performance.now();
          const picture = renderPrintItem(ticket);
          const drawn = performance.now();
          const part = new EscPosEncoder({ feedBeforeCut: 2 })
            .image(picture.data, picture.width, picture.height, "threshold", 128)
            .cut()
            .encode();
          const encoded = performance.now();
          const job = await encodeTickets([ticket]);
          const roundTrip = performance.now() - encoded;
          const head = job.length - part.length;
          if (head < 0 || part.some((value, i) => value !== job[head + i]))
            throw new Error("the ticket worker's bytes differ from the picture's");
          const textStart = performance.now();
          toBase64(job);
          const base64 = performance.now() - textStart;
          return {
            base64,
            draw: drawn - start,
            encode: encoded - drawn,
            roundTrip,
            part,
            height: picture.height,
          };
        };
        await once();
        const timings = [];
        for (let run = 0; run < runs; run++) timings.push(await once());
        const { part, height } = timings[0];
        const worker = await timePrintInWorker(ticket, runs);
        const bytes = new Uint8Array(worker.bytes);
        if (bytes.length !== part.length || bytes.some((value, i) => value !== part[i]))
          throw new Error("the print's bytes differ from the picture's");
        return {
          page: timings.map(({ part, height, ...rest }) => rest),
          worker: worker.timings,
          order: worker.order,
          height,
          bytes: part.length,
        };
      },
      lines,
      runs,
    );
    const ofPage = (key) => +median(timings.page.map((t) => t[key])).toFixed(2);
    const ofWorker = (key) => +median(timings.worker.map((t) => t[key])).toFixed(2);
    const print = ofWorker("print");
    // What a print waits for on the page: the worker's answer, then the bytes as base64 text.
    const roundTrip = +median(timings.page.map((t) => t.roundTrip + t.base64)).toFixed(2);
    results.push({
      lines,
      runs,
      heightPx: timings.height,
      bytes: timings.bytes,
      order: timings.order,
      medianDrawMs: ofPage("draw"),
      medianEncodeMs: ofPage("encode"),
      medianTotalMs: +median(timings.page.map((t) => t.draw + t.encode)).toFixed(2),
      medianRoundTripMs: ofPage("roundTrip"),
      medianPixelsMs: ofWorker("pixels"),
      medianPixelEncodeMs: ofWorker("encode"),
      medianPrintMs: print,
      medianBase64Ms: ofPage("base64"),
      medianPrintRoundTripMs: roundTrip,
      aimMs: aimMs[lines] ?? null,
      withinAim: lines in aimMs ? print <= aimMs[lines] : null,
      withinAimRoundTrip: lines in aimMs ? roundTrip <= aimMs[lines] : null,
    });
  }
  console.table(results);
} finally {
  await app.stop();
  app.cleanup();
  rmSync(outDir, { recursive: true, force: true });
}

const dialog = await measureDialog();
console.table(dialog);
const file = join(repoRoot, "build", "bench", "tickets.json");
writeFileSync(
  file,
  JSON.stringify(
    { measuredAt: new Date().toISOString(), engine: "program window", program, results, dialog },
    null,
    2,
  ) + "\n",
);
console.log(`written to ${file}`);

/** The print dialog's cases, each opened with Ctrl+P and printed several times; medians. */
async function measureDialog() {
  const dialogCases = [
    { name: "1 ticket", select: ["One task"], tickets: 1, runs: 7 },
    {
      name: "50 tickets of 11 lines",
      select: Array.from({ length: 50 }, (_, n) => `Folder ${n + 1} of 50`),
      tickets: 50,
      runs: 5,
    },
    { name: "1 ticket of 900 lines", select: ["Long list"], tickets: 1, runs: 3 },
  ];
  const scheduler = await startScheduler();
  scheduler.addQueue("Receipts");
  const home = makeHome();
  // Item ids are the names' letters and digits padded with zeros: no name may end where
  // another's digits go on.
  const documentPath = join(home, "tickets.tvl");
  writeDocument(documentPath, [
    ["One task", "root"],
    ...Array.from({ length: 50 }, (_, n) => [
      [`Folder ${n + 1} of 50`, "root"],
      ...Array.from({ length: 10 }, (_, m) => [
        `Entry ${m + 1} of folder ${n + 1} of 50`,
        `Folder ${n + 1} of 50`,
      ]),
    ]).flat(),
    ["Long list", "root"],
    ...Array.from({ length: 899 }, (_, n) => [`Item number ${n + 1} of the list`, "Long list"]),
  ]);
  const stallLog = join(home, "gui-stalls.jsonl");
  const dialogApp = await launch({
    program: resolve(process.env.BENCH_PROGRAM || testBuildPath),
    home,
    env: { ...scheduler.env, TAVELIN_TEST_GUI_STALL_LOG: stallLog },
  });
  const { page } = dialogApp;
  try {
    await attachTestHarness(page);
    await openDocument(page, documentPath);
    await page.evaluate(async () => {
      const { configuration } = window.__TAVELIN_TEST__.store;
      await configuration.updateLastPrinter("Receipts");
      await configuration.updatePrintOption("folder_or_task");
      await configuration.updatePrintBreadcrumb(false);
    });
    await page.evaluate(installWatch);
    const rows = [];
    for (const { name, select, tickets, runs } of dialogCases) {
      const measured = [];
      for (let run = 0; run < runs; run++) {
        await page.evaluate(
          (ids, tickets) => {
            const { ui } = window.__TAVELIN_TEST__.store;
            ui.selectedItem(ids[0]);
            ui.addItemsToSelection(ids.slice(1));
            window.__ticketsWatch.reset(tickets);
          },
          select.map(itemId),
          tickets,
        );
        const jobs = scheduler.captured().length;
        // Keys pressed every 20 ms from Ctrl+P on until every preview shows, without waiting
        // for the page to take Ctrl+P: how long each waits for the page.
        await page.keyboard.down("Control");
        const ctrlP = Promise.all([page.keyboard.press("p"), page.keyboard.up("Control")]);
        let shown = false;
        const shownWatch = page
          .waitForFunction(
            (tickets) => window.__ticketsWatch.shownCount() === tickets,
            {
              polling: 5,
              timeout: 120000,
            },
            tickets,
          )
          .finally(() => (shown = true));
        while (!shown) {
          await page.keyboard.press("Shift");
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
        await Promise.all([ctrlP, shownWatch]);
        await page.waitForFunction(() => window.__ticketsWatch.previewsShown !== null, { polling: 5 });
        await page.waitForSelector(".print-dialog .print-dialog-print:not(:disabled)", { timeout: 60000 });
        const printPressed = Date.now();
        await page.click(".print-dialog-print");
        await page.waitForFunction(() => !window.__TAVELIN_TEST__.store.ui.printDialog.isOpen, {
          polling: 20,
          timeout: 120000,
        });
        await waitFor(() => scheduler.captured().length === jobs + 1, {
          what: "the captured job",
          timeout: 60000,
        });
        measured.push({
          ...(await page.evaluate(() => window.__ticketsWatch.result())),
          hostStall: longestGuiStall(stallLog, printPressed, Date.now()),
        });
      }
      const of = (key) => +median(measured.map((m) => m[key])).toFixed(1);
      rows.push({
        case: name,
        runs,
        ctrlPToSpinnerFrameMs: of("firstFrame"),
        ctrlPToPreviewsShownMs: of("previewsShown"),
        longestKeyWaitMs: of("keyDelay"),
        longestTaskMs: of("longestTask"),
        beforePrintMs: of("longestPreviewTask"),
        fromPrintMs: of("longestPrintTask"),
        hostStallFromPrintMs: measured[0].hostStall === null ? null : of("hostStall"),
      });
    }
    return rows;
  } finally {
    await dialogApp.stop();
    dialogApp.cleanup();
    await scheduler.stop();
  }
}

/**
 * Watches the page, from each Ctrl+P on: its long tasks (50 ms and more; a run without one has
 * 0) in all, before Print is pressed and from then on, the first frame after the spinner came,
 * the first frame after every preview shows a drawn canvas, and the longest wait of the Shift
 * presses since Ctrl+P.
 */
function installWatch() {
  // The first task after the frame: above the page's own tasks, which may follow the frame.
  const afterFrame = (record) =>
    requestAnimationFrame(() =>
      scheduler.postTask(() => record(performance.now()), { priority: "user-blocking" }),
    );
  const state = {
    pressed: null,
    firstFrame: null,
    previewsShown: null,
    printPressed: null,
    keyDelay: null,
    tasks: [],
  };
  const shownCount = () =>
    [...document.querySelectorAll(".print-dialog .ticket-preview")].filter((preview) =>
      [...preview.querySelectorAll("canvas")].some((canvas) => canvas.height > 0),
    ).length;
  let expected = 0;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) state.tasks.push(entry);
  }).observe({ type: "longtask" });
  addEventListener(
    "keydown",
    (event) => {
      if (event.ctrlKey && event.key === "p") state.pressed = event.timeStamp;
      else if (event.key === "Shift" && state.pressed !== null)
        state.keyDelay = Math.max(state.keyDelay ?? 0, performance.now() - event.timeStamp);
    },
    true,
  );
  addEventListener(
    "click",
    (event) => {
      if (event.target.closest?.(".print-dialog-print")) state.printPressed = performance.now();
    },
    true,
  );
  new MutationObserver(() => {
    if (state.pressed === null) return;
    if (state.firstFrame === null && document.querySelector(".print-dialog [role=progressbar]")) {
      state.firstFrame = -1;
      afterFrame((time) => (state.firstFrame = time));
    }
    if (state.previewsShown === null && expected > 0 && shownCount() === expected) {
      state.previewsShown = -1;
      afterFrame((time) => (state.previewsShown = time));
    }
  }).observe(document.body, { childList: true, subtree: true, attributes: true });
  window.__ticketsWatch = {
    get firstFrame() {
      return state.firstFrame === null || state.firstFrame < 0 ? null : state.firstFrame;
    },
    get previewsShown() {
      return state.previewsShown === null || state.previewsShown < 0 ? null : state.previewsShown;
    },
    shownCount,
    reset(tickets) {
      Object.assign(state, {
        pressed: null,
        firstFrame: null,
        previewsShown: null,
        keyDelay: null,
        tasks: [],
      });
      expected = tickets;
    },
    result() {
      const longest = (from, to) =>
        Math.max(
          0,
          ...state.tasks
            .filter((task) => task.startTime + task.duration >= from && task.startTime < to)
            .map((task) => task.duration),
        );
      return {
        firstFrame: state.firstFrame - state.pressed,
        previewsShown: state.previewsShown - state.pressed,
        keyDelay: state.keyDelay,
        longestTask: longest(state.pressed, Infinity),
        longestPreviewTask: longest(state.pressed, state.printPressed),
        longestPrintTask: longest(state.printPressed, Infinity),
      };
    },
  };
}
