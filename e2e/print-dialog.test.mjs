// The print dialog in the real window against a private CUPS scheduler: a selection printed to
// a raw queue arrives as the tickets' bytes, a print to a queue deleted meanwhile shows its
// failure and keeps the dialog open, and a print waiting on a stalled scheduler leaves the
// window answering.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { join } from "node:path";
import { attachTestHarness, launch, makeHome, repoRoot, waitFor, waitForEqual } from "./harness.mjs";
import { itemId, openDocument, writeDocument } from "./document-window.mjs";
import { startScheduler } from "./cups-scheduler.mjs";
import { buildTestPage, testPageScript } from "./test-page.mjs";

let scheduler;
let app;
let page;
let ticketPage;

before(async () => {
  [scheduler, ticketPage] = await Promise.all([
    startScheduler(),
    buildTestPage(join(repoRoot, "ui", "printing", "testing", "browser")),
  ]);
  scheduler.addQueue("Kitchen");
  scheduler.addQueue("Bar");
  const home = makeHome();
  const documentPath = join(home, "errands.tvl");
  writeDocument(documentPath, [
    ["Call the plumber", "root"],
    ["Groceries", "root"],
    ["Milk", "Groceries"],
    ["Eggs", "Groceries"],
    // A folder's ticket has its title and one line per task.
    ["Lines 200", "root"],
    ...Array.from({ length: 199 }, (_, i) => [`Task ${i} of 200`, "Lines 200"]),
    ["Lines 201", "root"],
    ...Array.from({ length: 200 }, (_, i) => [`Task ${i} of 201`, "Lines 201"]),
  ]);
  app = await launch({ home, env: scheduler.env });
  page = app.page;
  // The ticket page's script is added below: the page's policy is lifted for the harness's reload.
  await page.setBypassCSP(true);
  await attachTestHarness(page);
  await openDocument(page, documentPath);
  await page.evaluate(async () => {
    const { configuration } = window.__TAVELIN_TEST__.store;
    await configuration.updateLastPrinter("Kitchen");
    await configuration.updatePrintOption("folder_or_task");
    await configuration.updatePrintBreadcrumb(true);
  });
  await page.addScriptTag({ type: "module", content: testPageScript(ticketPage) });
  await page.waitForFunction(() => window.ticketHarness !== undefined);
});

after(async () => {
  await app?.stop();
  app?.cleanup();
  await scheduler?.stop();
  if (ticketPage) rmSync(ticketPage, { recursive: true, force: true });
});

const ticket = (fields) => ({ id: "t", title: "", checklist: [], breadcrumb: [], ...fields });
const hex = (bytes) => [...bytes].map((b) => b.toString(16).padStart(2, "0").toUpperCase()).join(" ");

async function openDialog(names) {
  await page.evaluate(
    (ids) => window.__TAVELIN_TEST__.store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: ids }),
    names.map(itemId),
  );
  await page.waitForSelector(".print-dialog .print-dialog-print:not(:disabled)");
}

/** Whether the preview spinner showed while `action` ran, seen by the page itself however short. */
async function spinnerShownDuring(action) {
  await page.evaluate(() => {
    window.__spinnerShown = false;
    window.__spinnerWatch = new MutationObserver(() => {
      if (document.querySelector(".print-dialog [role=progressbar]")) window.__spinnerShown = true;
    });
    window.__spinnerWatch.observe(document.body, { childList: true, subtree: true });
  });
  await action();
  return page.evaluate(() => {
    window.__spinnerWatch.disconnect();
    return window.__spinnerShown;
  });
}

const dialogState = () =>
  page.evaluate(() => ({
    open: window.__TAVELIN_TEST__.store.ui.printDialog.isOpen,
    notices: [...document.querySelectorAll(".print-dialog-notice")].map((notice) => notice.textContent),
    print: document.querySelector(".print-dialog-print")?.textContent ?? null,
  }));

test("a task and a folder print to the queue as the tickets' bytes, and the dialog closes", async () => {
  await openDialog(["Call the plumber", "Groceries"]);
  assert.equal(await page.$$eval(".print-dialog .ticket-preview canvas", (canvases) => canvases.length), 2);
  await page.click(".print-dialog-print");
  await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "the dialog to close" });
  await waitFor(() => scheduler.captured().length === 1, { what: "the captured job" });
  const captured = scheduler.captured()[0];

  const expected = await page.evaluate(
    (items) => Array.from(window.ticketHarness.encodeTickets(items)),
    [ticket({ title: "Call the plumber" }), ticket({ title: "Groceries", checklist: ["Milk", "Eggs"] })],
  );
  assert.ok(captured.equals(Buffer.from(expected)), "the queue received other bytes than the tickets'");
  // The task's ticket comes first, as the tickets' golden job of "Call the plumber".
  assert.equal(hex(captured.subarray(0, 17)), "1B 40 1C 2E 1B 4D 00 0A 0D 1B 33 24 1B 2A 21 80 02");
  assert.equal(hex(captured.subarray(13507 - 14, 13507)), "0A 1B 32 0A 0D 0A 0D 0A 0D 1D 56 00 0A 0D");
});

test("the dialog's notices, and the breadcrumb switch that rebuilds the previews and is remembered", async () => {
  const setOption = (option) =>
    page.evaluate((option) => window.__TAVELIN_TEST__.store.configuration.updatePrintOption(option), option);
  const close = async () => {
    await page.click(".print-dialog-cancel");
    await waitForEqual(
      dialogState,
      { open: false, notices: [], print: null },
      { what: "the dialog to close" },
    );
  };
  await setOption("individual");
  const spinner = await spinnerShownDuring(async () => {
    await page.evaluate(
      (ids) => window.__TAVELIN_TEST__.store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: ids }),
      [itemId("Groceries")],
    );
    await waitForEqual(
      dialogState,
      { open: true, notices: ["\u00a0Nothing to print"], print: "Print" },
      { what: "the red notice" },
    );
  });
  assert.ok(spinner, "the spinner shows before the notice");
  assert.equal(await page.$eval(".print-dialog-print", (button) => button.disabled), true);
  await close();

  await setOption("folder_or_task");
  await page.evaluate(() => window.__TAVELIN_TEST__.store.configuration.updatePrintBreadcrumb(false));
  for (const [folder, notices] of [
    ["Lines 200", []],
    ["Lines 201", ["\u00a0You are about to print a large number of items."]],
  ]) {
    await openDialog([folder]);
    assert.deepEqual((await dialogState()).notices, notices, folder);
    await close();
  }

  await openDialog(["Milk"]);
  const breadcrumb = ".print-dialog [role=switch]";
  assert.equal(await page.$eval(breadcrumb, (toggle) => toggle.getAttribute("aria-checked")), "false");
  const heightWithout = await page.$eval(".ticket-preview canvas", (canvas) => canvas.height);
  const rebuilt = await spinnerShownDuring(async () => {
    await page.click(breadcrumb);
    // While the spinner shows there is no canvas.
    const height = () => page.$eval(".ticket-preview canvas", (canvas) => canvas.height).catch(() => 0);
    await waitFor(async () => (await height()) > heightWithout, {
      what: "the taller ticket with its breadcrumb",
    });
  });
  assert.ok(rebuilt, "the previews are drawn anew behind the spinner");
  await close();
  await openDialog(["Milk"]);
  assert.equal(await page.$eval(breadcrumb, (toggle) => toggle.getAttribute("aria-checked")), "true");
  await close();
});

test("a print to a queue deleted after the dialog opened shows its failure and stays open", async () => {
  await openDialog(["Call the plumber"]);
  scheduler.deleteQueue("Kitchen");
  await page.click(".print-dialog-print");
  // The stored printer is still shown, and used.
  assert.equal(
    await page.$eval(".print-dialog .styled-select-value", (value) => value.textContent),
    "Kitchen ",
  );
  await waitForEqual(
    dialogState,
    { open: true, notices: ["\u00a0Printer 'Kitchen' not found in system"], print: "Print" },
    { what: "the failure in the dialog" },
  );
  await page.click(".print-dialog-cancel");
  await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "the dialog to close" });
});

test("while a print waits on a stalled scheduler the window answers, and Escape closes the dialog", async () => {
  await page.evaluate(() => window.__TAVELIN_TEST__.store.configuration.updateLastPrinter("Bar"));
  const jobs = scheduler.captured().length;
  await openDialog(["Call the plumber"]);
  scheduler.stall();
  try {
    await page.click(".print-dialog-print");
    await waitForEqual(dialogState, { open: true, notices: [], print: "Printing..." }, { what: "the print" });
    await page.keyboard.press("Escape");
    await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "Escape to close" });
    assert.equal(scheduler.captured().length, jobs, "the job waits for the scheduler");
  } finally {
    scheduler.resume();
  }
  await waitForEqual(() => scheduler.captured().length, jobs + 1, {
    what: "the job once the scheduler answers",
  });
  assert.equal(scheduler.captured()[jobs].length, 13507);
});
