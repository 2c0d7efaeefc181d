// The host's printing commands against a private CUPS scheduler: the printer list with its
// states and default flag, and raw jobs whose bytes the queue's backend captures.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { invoke, launch, logDir, readText, waitFor, waitForEqual } from "./harness.mjs";
import { startScheduler } from "./cups-scheduler.mjs";

let scheduler;
let app;

before(async () => {
  scheduler = await startScheduler();
  app = await launch({ env: scheduler.env });
});

after(async () => {
  await app?.stop();
  app?.cleanup();
  await scheduler?.stop();
});

// The messages of the printing target, in order, as "LEVEL message".
function printingLog() {
  return readText(join(logDir(app.home), "Tavelin.log"))
    .split("\n")
    .map((line) => /^\[[^\]]*\]\[[^\]]*\]\[tavelin_lib::commands::printing\]\[([A-Z]+)\] (.*)$/.exec(line))
    .filter(Boolean)
    .map((match) => `${match[1]} ${match[2]}`);
}

// What the log gained while `action` ran.
async function logged(action) {
  const before = printingLog().length;
  const result = await action();
  return { result, lines: printingLog().slice(before) };
}

// A stream holding every byte value, with the control bytes a ticket is made of among them.
const stream = Array.from(
  { length: 13507 },
  (_, i) => [0x00, 0x0a, 0x0d, 0x1b, 0x1d][i % 7] ?? (i * 31) % 256,
);

test("with no printer the list is empty and a print finds nothing", async () => {
  const listing = await logged(() => invoke(app.page, "get_all_printers", {}));
  assert.deepEqual(listing.result, { ok: true, value: [] });
  assert.deepEqual(listing.lines, [
    "INFO 🖨️ PRINTING - Retrieving all printers",
    "INFO 🖨️ PRINTING - 0 printer(s) found in total",
  ]);
  const printing = await logged(() => invoke(app.page, "print", { printer: "Kitchen", data: [1] }));
  assert.deepEqual(printing.result, {
    ok: false,
    error: "Could not print on Kitchen: the printer Kitchen no longer exists",
  });
  assert.deepEqual(printing.lines.slice(-2), [
    "ERROR ❌ PRINTING - Printer 'Kitchen' not found in system",
    "ERROR ❌ PRINTING - Available printers: []",
  ]);
});

test("two queues are listed in the spooler's order, only the default one flagged", async () => {
  scheduler.addQueue("Kitchen");
  scheduler.addQueue("Bar", { isDefault: true });
  const listing = await logged(() => invoke(app.page, "get_all_printers", {}));
  assert.deepEqual(listing.result, {
    ok: true,
    value: [
      { name: "Bar", state: "READY", is_default: true },
      { name: "Kitchen", state: "READY", is_default: false },
    ],
  });
  assert.deepEqual(listing.lines, [
    "INFO 🖨️ PRINTING - Retrieving all printers",
    "DEBUG 🖨️ PRINTING - Printer found: Bar (state: READY, default: true)",
    "DEBUG 🖨️ PRINTING - Printer found: Kitchen (state: READY, default: false)",
    "INFO 🖨️ PRINTING - 2 printer(s) found in total",
  ]);
  // The members come as the host wrote them.
  assert.deepEqual(
    listing.result.value.map((printer) => Object.keys(printer)),
    [
      ["name", "state", "is_default"],
      ["name", "state", "is_default"],
    ],
  );
});

test("the captured job holds exactly the bytes sent, and an empty one still makes a job", async () => {
  const jobsBefore = scheduler.jobs().all.length;
  const printing = await logged(() => invoke(app.page, "print", { printer: "Kitchen", data: stream }));
  assert.deepEqual(printing.result, { ok: true, value: null });
  assert.deepEqual(printing.lines, [
    "INFO 🖨️ PRINTING - Attempting to print to: Kitchen",
    "DEBUG 🖨️ PRINTING - Data size: 13507 bytes",
    "DEBUG 🖨️ PRINTING - Printer 'Kitchen' found, sending print job",
    "INFO ✅ PRINTING - Print job sent successfully to 'Kitchen'",
  ]);
  await waitFor(() => scheduler.captured().length === 1, { what: "the captured job" });
  assert.ok(scheduler.captured()[0].equals(Buffer.from(stream)), "the bytes arrive unchanged");

  const empty = await logged(() => invoke(app.page, "print", { printer: "Kitchen", data: [] }));
  assert.deepEqual(empty.result, { ok: true, value: null });
  assert.equal(empty.lines[1], "DEBUG 🖨️ PRINTING - Data size: 0 bytes");
  // The scheduler takes no document of no bytes: the job is made, then dropped with nothing to print.
  assert.equal(scheduler.jobs().all.length, jobsBefore + 2);
  await waitForEqual(() => scheduler.jobs().open, [], { what: "no job left queued" });
  assert.equal(scheduler.captured().length, 1);
});

test("a job is sent raw, so that the scheduler never types it or converts its bytes", async () => {
  const jobsBefore = scheduler.jobs().all;
  assert.deepEqual(await invoke(app.page, "print", { printer: "Kitchen", data: stream }), {
    ok: true,
    value: null,
  });
  const [job] = scheduler.jobs().all.filter((id) => !jobsBefore.includes(id));
  assert.ok(job, "the print made a job");
  assert.equal(scheduler.suppliedFormat(job), "application/vnd.cups-raw");
});

test("a name differing only in letter case is not found, and the names are logged", async () => {
  const printing = await logged(() => invoke(app.page, "print", { printer: "kitchen", data: [1, 2] }));
  assert.deepEqual(printing.result, {
    ok: false,
    error: "Could not print on kitchen: the printer kitchen no longer exists",
  });
  assert.deepEqual(printing.lines.slice(-2), [
    "ERROR ❌ PRINTING - Printer 'kitchen' not found in system",
    'ERROR ❌ PRINTING - Available printers: ["Bar", "Kitchen"]',
  ]);
});

test("a paused queue is listed paused and still takes the job, printed once resumed", async () => {
  const jobs = scheduler.captured().length;
  scheduler.disable("Bar");
  const listing = await invoke(app.page, "get_all_printers", {});
  assert.deepEqual(
    listing.value.map((printer) => [printer.name, printer.state]),
    [
      ["Bar", "PAUSED"],
      ["Kitchen", "READY"],
    ],
  );
  assert.deepEqual(await invoke(app.page, "print", { printer: "Bar", data: [0x1b, 0x40] }), {
    ok: true,
    value: null,
  });
  scheduler.enable("Bar");
  await waitFor(() => scheduler.captured().length === jobs + 1, { what: "the held job" });
  assert.deepEqual([...scheduler.captured()[jobs]], [0x1b, 0x40]);
});

test("while the scheduler stalls, a print waits off the main thread and other commands answer", async () => {
  const jobs = scheduler.captured().length;
  scheduler.stall();
  try {
    await app.page.evaluate(() => {
      window.__stalledPrint = window.__TAVELIN__.invoke("print", { printer: "Kitchen", data: [7, 8, 9] });
      window.__stalledPrint.finally(() => (window.__stalledPrintSettled = true));
    });
    assert.deepEqual(await invoke(app.page, "plugin:app|version"), { ok: true, value: "0.1.39" });
    assert.equal(
      await app.page.evaluate(() => window.__stalledPrintSettled),
      undefined,
      "the print still waits",
    );
  } finally {
    scheduler.resume();
  }
  assert.equal(await app.page.evaluate(() => window.__stalledPrint), null);
  await waitForEqual(() => scheduler.captured().length, jobs + 1, { what: "the job sent after the stall" });
});

test("with no scheduler running, a print and the log say that no print system is running", async () => {
  const own = await launch({ env: { CUPS_SERVER: join(scheduler.root, "stopped", "cups.sock") } });
  try {
    assert.deepEqual(await invoke(own.page, "print", { printer: "Kitchen", data: [1] }), {
      ok: false,
      error: "Could not print on Kitchen: no print system is running",
    });
    const log = readText(join(logDir(own.home), "Tavelin.log"));
    assert.match(log, /Could not look for printer 'Kitchen': no print system is running/);
    assert.doesNotMatch(log, /Host is down|not found in system|Available printers/);
  } finally {
    await own.stop();
    own.cleanup();
  }
});
