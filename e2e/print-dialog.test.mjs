// The print dialog in the real window against a private CUPS scheduler: its selects used with
// the real mouse and keyboard at several window sizes, a selection printed to a raw queue arrives
// as the tickets' bytes, a print to a queue deleted meanwhile shows its
// failure and keeps the dialog open, a print waiting on a stalled scheduler leaves the
// window answering, and so does a tall ticket while its preview is drawn; a print still drawn
// when its dialog is closed and opened again reaches the queue. Choices changed just before Print
// is pressed, by the mouse or the keys, are printed; clicks on the dialog close only an open list.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import {
  attachTestHarness,
  ensureDisplay,
  launch,
  logDir,
  makeHome,
  repoRoot,
  testBuildPath,
  waitFor,
  waitForEqual,
  xWindowState,
} from "./harness.mjs";
import { clickRow, itemId, openDocument, writeDocument } from "./document-window.mjs";
import { startScheduler } from "./cups-scheduler.mjs";
import { buildTestPage, testPageScript } from "./test-page.mjs";

let scheduler;
let app;
let page;
let ticketPage;
let home;

before(async () => {
  [scheduler, ticketPage] = await Promise.all([
    startScheduler(),
    buildTestPage(join(repoRoot, "ui", "printing", "testing", "browser")),
  ]);
  scheduler.addQueue("Kitchen");
  scheduler.addQueue("Bar");
  home = makeHome();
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
    ["Lines 900", "root"],
    ...Array.from({ length: 899 }, (_, i) => [`Task ${i} of 900`, "Lines 900"]),
  ]);
  app = await launch({ home, program: testBuildPath, env: scheduler.env });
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

/** Gives the program's window this inner size, or maximizes it again. */
async function sizeWindow(size) {
  const display = await ensureDisplay();
  const wmctrl = (...args) =>
    execFileSync("wmctrl", ["-i", "-r", xWindowState(display).id, ...args], {
      env: { ...process.env, DISPLAY: display },
    });
  if (size === "maximized") wmctrl("-b", "add,maximized_vert,maximized_horz");
  else {
    wmctrl("-b", "remove,maximized_vert,maximized_horz");
    wmctrl("-e", `0,0,0,${size[0]},${size[1]}`);
  }
  const [width, height] = size === "maximized" ? [1600, null] : size;
  await waitFor(
    () =>
      page.evaluate(
        (width, height) => window.innerWidth === width && (height === null || window.innerHeight === height),
        width,
        height,
      ),
    { what: `the window to be ${size}` },
  );
}

/** The printer and the mode as configuration.json holds them (each setting under `value`). */
const storedChoices = () => {
  let stored = {};
  try {
    stored = JSON.parse(
      readFileSync(join(home, ".local", "share", "com.tavelin", "configuration.json"), "utf8"),
    );
  } catch {
    // Not written yet.
  }
  return [stored.lastPrinter?.value ?? "", stored.printOption?.value ?? "individual"];
};

/**
 * The open list of the select labelled `label` (its trigger's box, the list's, the chosen
 * entry's and the window's), once the list is placed and holds the focus.
 */
async function openList(label) {
  // Placed: the list holds the focus and is still the same list two frames later (a list that
  // does not fit over its button is made anew below it).
  await page.waitForFunction(async () => {
    const placed = () => {
      const list = document.querySelector("[role=listbox]");
      return list !== null && list.contains(document.activeElement) && list.getBoundingClientRect().width > 0
        ? list
        : null;
    };
    const list = placed();
    if (!list) return false;
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    return placed() === list;
  });
  return page.evaluate(async (label) => {
    const list = document.querySelector("[role=listbox]").closest(".styled-select-content");
    // Where it grows in, its box is its own once the animation ends.
    await Promise.all(list.getAnimations().map((animation) => animation.finished));
    const box = (element) => {
      const { left, top, right, bottom } = element.getBoundingClientRect();
      return { left, top, right, bottom };
    };
    const trigger = [...document.querySelectorAll(".print-dialog-label")].find(
      (l) => l.textContent === label,
    ).nextElementSibling;
    const chosen = list.querySelector("[role=option][data-state=checked]");
    return {
      trigger: box(trigger),
      list: box(list),
      chosen: chosen && box(chosen),
      window: { width: window.innerWidth, height: window.innerHeight },
      focused: document.activeElement.textContent,
    };
  }, label);
}

/**
 * Checks that a list lies inside the window, and over its button with the chosen entry where the
 * button is, or 8 px below it; a list without a chosen entry lies below.
 */
function assertPlaced({ trigger, list, chosen, window }, what) {
  const where = JSON.stringify({ trigger, list, chosen });
  assert.ok(
    list.left >= 0 && list.top >= 0 && list.right <= window.width && list.bottom <= window.height,
    `${what}: the list lies inside the window ${JSON.stringify(window)}: ${where}`,
  );
  const middle = (trigger.top + trigger.bottom) / 2;
  const over = chosen !== null && chosen.top <= middle && middle <= chosen.bottom;
  const below = Math.abs(list.top - trigger.bottom - 8) <= 1;
  assert.ok(over || below, `${what}: over the button or below it: ${where}`);
  if (chosen === null) assert.ok(below, `${what}: with no chosen entry, below the button: ${where}`);
}

const optionNamed = (text) =>
  page.evaluate((text) => {
    const option = [...document.querySelectorAll("[role=option]")].find((o) =>
      o.textContent.startsWith(text),
    );
    const { left, top, width, height } = option.getBoundingClientRect();
    return { x: left + width / 2, y: top + height / 2 };
  }, text);

const shownValue = (label) =>
  page.evaluate(
    (label) =>
      [...document.querySelectorAll(".print-dialog-label")]
        .find((l) => l.textContent === label)
        .nextElementSibling.querySelector(".styled-select-value").textContent,
    label,
  );

test("in every window size, the selects work with the mouse and the keys, and the print uses both", async () => {
  const expected = await page.evaluate(
    async (items) => Array.from(await window.ticketHarness.encodeTickets(items)),
    [ticket({ title: "Call the plumber" }), ticket({ title: "Groceries", checklist: ["Milk", "Eggs"] })],
  );
  for (const size of [[800, 600], [1200, 850], "maximized"]) {
    // As a new user finds it: no printer chosen, the default mode.
    await page.evaluate(async () => {
      const { configuration } = window.__TAVELIN_TEST__.store;
      await configuration.updateLastPrinter("");
      await configuration.updatePrintOption("individual");
    });
    await waitForEqual(storedChoices, ["", "individual"], { what: "the settings to be reset" });
    await sizeWindow(size);
    await clickRow(page, "Call the plumber");
    await clickRow(page, "Groceries", { holding: ["Control"] });
    await page.keyboard.down("Control");
    await page.keyboard.press("p");
    await page.keyboard.up("Control");
    await page.waitForSelector(".print-dialog .print-dialog-print:not(:disabled)");

    // The printer by the mouse: with none chosen the list opens below the button.
    const printer = await page.evaluateHandle(() =>
      document.querySelector(".print-dialog .styled-select-trigger"),
    );
    await printer.click();
    assertPlaced(await openList("Printer"), `${size} printer by click`);
    const kitchen = await optionNamed("Kitchen");
    await page.mouse.click(kitchen.x, kitchen.y);
    await waitForEqual(() => shownValue("Printer"), "Kitchen ", { what: "the chosen printer" });
    assert.equal((await dialogState()).open, true, "choosing a printer keeps the dialog open");

    // Opened by the keys, it lies over the button; Escape closes only the list.
    await page.waitForFunction(() => !document.querySelector("[role=listbox]"));
    await page.keyboard.press("Enter");
    const byKeys = await openList("Printer");
    assertPlaced(byKeys, `${size} printer by keys`);
    assert.equal(byKeys.focused, "Kitchen");
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !document.querySelector("[role=listbox]"));
    assert.equal((await dialogState()).open, true, "Escape in the list keeps the dialog open");

    // The mode by a click, closed by Escape, then chosen with the keys.
    const mode = (await page.$$(".print-dialog .styled-select-trigger"))[1];
    await mode.click();
    assertPlaced(await openList("Option"), `${size} mode by click`);
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !document.querySelector("[role=listbox]"));
    await page.keyboard.press("ArrowDown");
    const modeByKeys = await openList("Option");
    assertPlaced(modeByKeys, `${size} mode by keys`);
    assert.equal(modeByKeys.focused.startsWith("Individual tasks"), true);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await waitForEqual(() => shownValue("Option"), "folder_or_task ", { what: "the chosen mode" });
    assert.equal((await dialogState()).open, true, "choosing a mode keeps the dialog open");

    const jobs = scheduler.captured().length;
    await page.waitForSelector(".print-dialog .print-dialog-print:not(:disabled)");
    await page.click(".print-dialog-print");
    await waitForEqual(
      dialogState,
      { open: false, notices: [], print: null },
      { what: "the dialog to close" },
    );
    await waitFor(() => scheduler.captured().length === jobs + 1, { what: "the captured job" });
    assert.ok(
      scheduler.captured()[jobs].equals(Buffer.from(expected)),
      `${size}: the queue received other bytes`,
    );
    await waitForEqual(storedChoices, ["Kitchen", "folder_or_task"], {
      what: "configuration.json to hold both choices",
    });
  }
});

test("as the dialog opens no control shows a focus ring; Tab brings the ring to the close button", async () => {
  const focused = () =>
    page.evaluate(() => {
      const element = document.activeElement;
      const style = getComputedStyle(element);
      return {
        close: element.classList.contains("files-dialog-close"),
        inDialog: element.closest(".print-dialog") !== null,
        ring: style.outlineStyle !== "none" && style.outlineWidth !== "0px",
      };
    });
  await clickRow(page, "Call the plumber");
  await page.keyboard.down("Control");
  await page.keyboard.press("p");
  await page.keyboard.up("Control");
  await page.waitForSelector(".print-dialog .print-dialog-print:not(:disabled)");
  assert.deepEqual(await focused(), { close: false, inDialog: true, ring: false });
  await page.keyboard.press("Tab");
  assert.deepEqual(await focused(), { close: true, inDialog: true, ring: true });
  await page.keyboard.press("Escape");
  await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "Escape to close" });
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
  const jobs = scheduler.captured().length;
  await openDialog(["Call the plumber", "Groceries"]);
  assert.equal(await page.$$eval(".print-dialog .ticket-preview canvas", (canvases) => canvases.length), 2);
  await page.click(".print-dialog-print");
  await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "the dialog to close" });
  await waitFor(() => scheduler.captured().length === jobs + 1, { what: "the captured job" });
  const captured = scheduler.captured()[jobs];

  const expected = await page.evaluate(
    async (items) => Array.from(await window.ticketHarness.encodeTickets(items)),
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
    // Until the new ticket is drawn there is no canvas.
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
    {
      open: true,
      notices: ["\u00a0Could not print on Kitchen: the printer Kitchen no longer exists"],
      print: "Print",
    },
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

test("a stopped scheduler fails the print in time and in words, Cancel works throughout, and a new opening is fresh", async () => {
  await page.evaluate(() => window.__TAVELIN_TEST__.store.configuration.updateLastPrinter("Bar"));
  const jobs = scheduler.captured().length;
  const cancelEnabled = () => page.$eval(".print-dialog-cancel", (button) => !button.disabled);
  await openDialog(["Call the plumber"]);
  scheduler.stall();
  try {
    const pressed = Date.now();
    await page.click(".print-dialog-print");
    await waitForEqual(dialogState, { open: true, notices: [], print: "Printing..." }, { what: "the print" });
    assert.equal(await cancelEnabled(), true, "Cancel works while the print waits");
    await waitForEqual(
      dialogState,
      {
        open: true,
        notices: ["\u00a0Could not print on Bar: the print system does not answer"],
        print: "Print",
      },
      { what: "the failure in words", timeout: 20000 },
    );
    assert.ok(Date.now() - pressed <= 15000, `the print failed after ${Date.now() - pressed} ms`);

    await page.click(".print-dialog-print");
    await waitForEqual(
      dialogState,
      { open: true, notices: [], print: "Printing..." },
      { what: "the print again" },
    );
    await page.click(".print-dialog-cancel");
    await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "Cancel to close" });
    await openDialog(["Call the plumber"]);
    assert.deepEqual(
      await dialogState(),
      { open: true, notices: [], print: "Print" },
      "the new opening is fresh",
    );
    assert.equal(await cancelEnabled(), true);
    await page.click(".print-dialog-cancel");
    await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "Cancel to close" });
  } finally {
    scheduler.resume();
  }
  // The print left running when the dialog closed still reaches the queue once the scheduler answers.
  await waitForEqual(() => scheduler.captured().length, jobs + 1, { what: "the job sent after the stall" });
});

test("a print queued behind one that waits on a stopped scheduler fails within 15 s of its own click", async () => {
  await page.evaluate(() => window.__TAVELIN_TEST__.store.configuration.updateLastPrinter("Bar"));
  const jobs = scheduler.captured().length;
  await openDialog(["Call the plumber"]);
  scheduler.stall();
  try {
    await page.click(".print-dialog-print");
    await waitForEqual(
      dialogState,
      { open: true, notices: [], print: "Printing..." },
      { what: "the first print" },
    );
    // The first print goes on waiting after its dialog has closed.
    await page.keyboard.press("Escape");
    await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "Escape to close" });
    await openDialog(["Call the plumber"]);
    const pressed = Date.now();
    await page.click(".print-dialog-print");
    await waitForEqual(
      dialogState,
      {
        open: true,
        notices: ["\u00a0Could not print on Bar: the print system does not answer"],
        print: "Print",
      },
      { what: "the second print's failure", timeout: 30000 },
    );
    const waited = Date.now() - pressed;
    assert.ok(waited <= 15000, `the second print failed ${waited} ms after its click`);
    await page.click(".print-dialog-cancel");
    await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "Cancel to close" });
  } finally {
    scheduler.resume();
  }
  // The prints behind are not held up: the next one reaches the queue.
  await openDialog(["Call the plumber"]);
  await page.click(".print-dialog-print");
  await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "the print to end" });
  await waitForEqual(() => scheduler.captured().length, jobs + 1, { what: "the job sent after the stall" });
  assert.equal(scheduler.captured()[jobs].length, 13507);
});

test("a key pressed while a 900-line ticket's preview is drawn is handled at once, and the print sends its golden bytes", async () => {
  await page.evaluate(async () => {
    const { configuration } = window.__TAVELIN_TEST__.store;
    await configuration.updateLastPrinter("Bar");
    await configuration.updatePrintOption("folder_or_task");
    await configuration.updatePrintBreadcrumb(false);
  });
  // The golden bytes, made the old way: the picture read pixel by pixel, then encoded.
  const golden = await page.evaluate(async (folder) => {
    const { renderPrintItem, EscPosEncoder } = window.ticketHarness;
    const { pool } = window.__TAVELIN_TEST__.store;
    const checklist = pool.getItemsByParentId(folder).map((item) => item.text);
    const picture = renderPrintItem({ id: "t", title: "Lines 900", checklist, breadcrumb: [] }, "white");
    const encoder = new EscPosEncoder({ feedBeforeCut: 2 }).initialize();
    return Array.from(
      encoder.image(picture.data, picture.width, picture.height, "threshold", 128).cut().encode(),
    );
  }, itemId("Lines 900"));
  // The page notes, as it handles each key, how long the key waited and whether the preview
  // was being drawn: the spinner shown and the ticket not yet.
  await page.evaluate(() => {
    window.__keysSeen = [];
    addEventListener(
      "keydown",
      (event) => {
        if (event.key !== "Shift") return;
        window.__keysSeen.push({
          waitedMs: performance.now() - event.timeStamp,
          drawing:
            document.querySelector(".print-dialog [role=progressbar]") !== null &&
            document.querySelector(".print-dialog .ticket-preview") === null,
        });
      },
      { capture: true },
    );
  });
  await clickRow(page, "Lines 900");
  // Keys every 20 ms from Ctrl+P on, not waiting for the page to take Ctrl+P, until the
  // ticket's preview shows.
  await page.keyboard.down("Control");
  const ctrlP = Promise.all([page.keyboard.press("p"), page.keyboard.up("Control")]);
  let shown = false;
  const preview = page
    .waitForSelector(".print-dialog .ticket-preview", { timeout: 30000 })
    .finally(() => (shown = true));
  while (!shown) {
    await page.keyboard.press("Shift");
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  await Promise.all([ctrlP, preview]);
  const whileDrawn = (await page.evaluate(() => window.__keysSeen)).filter((key) => key.drawing);
  assert.ok(whileDrawn.length > 0, "keys came while the preview was drawn");
  // The page answers within 100 ms when idle; the bound leaves room for a loaded machine, and
  // `make bench` holds the strict aim. Drawn in one task, the preview held keys for seconds.
  const longest = Math.max(...whileDrawn.map((key) => key.waitedMs));
  assert.ok(longest < 500, `a key waited ${longest.toFixed(0)} ms`);

  const jobs = scheduler.captured().length;
  await page.waitForSelector(".print-dialog .print-dialog-print:not(:disabled)", { timeout: 30000 });
  // The whole ticket shows, strip under strip: its 900 lines and the gaps.
  const shownRows = await page.$$eval(".print-dialog .ticket-preview canvas", (strips) =>
    strips.reduce((rows, strip) => rows + strip.height, 0),
  );
  assert.equal(shownRows, 72 + 80 * 900);
  await page.click(".print-dialog-print");
  await waitForEqual(
    dialogState,
    { open: false, notices: [], print: null },
    {
      what: "the dialog to close",
      timeout: 30000,
    },
  );
  await waitFor(() => scheduler.captured().length === jobs + 1, { what: "the captured job" });
  assert.ok(scheduler.captured()[jobs].equals(Buffer.from(golden)), "the queue received other bytes");
});

test("a print still drawn when Escape closes its dialog and Ctrl+P opens it again reaches the queue, and the new opening shows its preview", async () => {
  await page.evaluate(async () => {
    const { configuration } = window.__TAVELIN_TEST__.store;
    await configuration.updateLastPrinter("Bar");
    await configuration.updatePrintOption("folder_or_task");
    await configuration.updatePrintBreadcrumb(false);
  });
  // Two tall tickets: their print is still being drawn well after Print is enabled.
  const tall = ["Lines 900", "Lines 900"];
  const expected = await page.evaluate(
    async (folder, count) => {
      const { encodeTickets } = window.ticketHarness;
      const { pool } = window.__TAVELIN_TEST__.store;
      const checklist = pool.getItemsByParentId(folder).map((item) => item.text);
      const ticket = { id: folder, title: "Lines 900", checklist, breadcrumb: [] };
      const job = await encodeTickets(Array.from({ length: count }, () => ticket));
      const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", job));
      return {
        length: job.length,
        digest: Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join(""),
      };
    },
    itemId("Lines 900"),
    tall.length,
  );
  // Ctrl+P opens the dialog again on the selection.
  await clickRow(page, "Call the plumber");
  const jobs = scheduler.captured().length;
  await page.evaluate(
    (ids) => window.__TAVELIN_TEST__.store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: ids }),
    tall.map(itemId),
  );
  await page.waitForSelector(".print-dialog .print-dialog-print:not(:disabled)", { timeout: 60000 });
  await page.click(".print-dialog-print");
  await waitForEqual(
    dialogState,
    { open: true, notices: ["\u00a0You are about to print a large number of items."], print: "Printing..." },
    { what: "the print" },
  );
  await page.keyboard.press("Escape");
  await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "Escape to close" });
  await page.keyboard.down("Control");
  await page.keyboard.press("p");
  await page.keyboard.up("Control");
  await page.waitForSelector(".print-dialog .print-dialog-print:not(:disabled)", { timeout: 60000 });
  const rows = await page.$$eval(".print-dialog .ticket-preview canvas", (strips) =>
    strips.map((strip) => strip.height),
  );
  assert.deepEqual(rows, [152], "the new opening's preview of its one ticket");
  await waitFor(() => scheduler.captured().length === jobs + 1, {
    what: "the first print's job",
    timeout: 60000,
  });
  const captured = scheduler.captured()[jobs];
  assert.equal(captured.length, expected.length);
  assert.equal(createHash("sha256").update(captured).digest("hex"), expected.digest);
  await page.keyboard.press("Escape");
  await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "Escape to close" });
});

test("under the page's own policy the ticket worker starts: the previews show and the job reaches the queue", async () => {
  // A program of its own, its page's policy in force: the other tests lift it for their scripts.
  const ownHome = makeHome();
  const documentPath = join(ownHome, "errands.tvl");
  writeDocument(documentPath, [["Call the plumber", "root"]]);
  scheduler.addQueue("Counter");
  const own = await launch({ home: ownHome, program: testBuildPath, env: scheduler.env });
  try {
    await attachTestHarness(own.page);
    await own.page.evaluate(() => {
      window.__violations = [];
      addEventListener("securitypolicyviolation", (event) =>
        window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`),
      );
    });
    await openDocument(own.page, documentPath);
    await own.page.evaluate(async () => {
      const { configuration } = window.__TAVELIN_TEST__.store;
      await configuration.updateLastPrinter("Counter");
      await configuration.updatePrintBreadcrumb(false);
    });
    await clickRow(own.page, "Call the plumber");
    await own.page.keyboard.down("Control");
    await own.page.keyboard.press("p");
    await own.page.keyboard.up("Control");
    await own.page.waitForSelector(".print-dialog .print-dialog-print:not(:disabled)", { timeout: 30000 });
    const rows = await own.page.$$eval(".print-dialog .ticket-preview canvas", (strips) =>
      strips.map((strip) => strip.height),
    );
    assert.deepEqual(rows, [152]);
    const jobs = scheduler.captured().length;
    await own.page.click(".print-dialog-print");
    await waitFor(() => scheduler.captured().length === jobs + 1, { what: "the captured job" });
    // The worked example's job: one ticket of 152 rows.
    const captured = scheduler.captured()[jobs];
    assert.equal(captured.length, 13507);
    assert.equal(hex(captured.subarray(-14)), "0A 1B 32 0A 0D 0A 0D 0A 0D 1D 56 00 0A 0D");
    assert.deepEqual(await own.page.evaluate(() => window.__violations), []);
  } finally {
    await own.stop();
    own.cleanup();
  }
});

/** Clicks the middle of the first element `selector` matches. */
async function clickOn(selector) {
  const { x, y } = await page.evaluate((selector) => {
    const { left, top, width, height } = document.querySelector(selector).getBoundingClientRect();
    return { x: left + width / 2, y: top + height / 2 };
  }, selector);
  await page.mouse.click(x, y);
}

/** How many times the host was asked for the printers so far. */
const printerListings = () =>
  readFileSync(join(logDir(home), "Tavelin.log"), "utf8").split("Retrieving all printers").length - 1;

const triggerOf = (label) =>
  page.evaluateHandle(
    (label) =>
      [...document.querySelectorAll(".print-dialog-label")].find((l) => l.textContent === label)
        .nextElementSibling,
    label,
  );

test("a printer chosen by a click, a mode by ArrowDown and Enter and Print clicked at once reach the queue, 20 times in a row", async () => {
  await sizeWindow([1200, 850]);
  for (let round = 0; round < 20; round++) {
    await page.evaluate(async () => {
      const { configuration } = window.__TAVELIN_TEST__.store;
      await configuration.updateLastPrinter("");
      await configuration.updatePrintOption("individual");
    });
    const listings = printerListings();
    await openDialog(["Call the plumber", "Groceries"]);
    const jobs = scheduler.captured().length;
    await (await triggerOf("Printer")).click();
    await openList("Printer");
    const bar = await optionNamed("Bar");
    await page.mouse.click(bar.x, bar.y);
    await page.waitForFunction(() => !document.querySelector("[role=listbox]"));
    await (await triggerOf("Option")).click();
    await openList("Option");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await clickOn(".print-dialog-print");
    await waitForEqual(
      dialogState,
      { open: false, notices: [], print: null },
      { what: `round ${round}: the dialog to close` },
    );
    await waitFor(() => scheduler.captured().length === jobs + 1, {
      what: `round ${round}: the captured job`,
    });
    assert.equal(printerListings(), listings + 1, `round ${round}: the printers listed once for the opening`);
    await waitForEqual(storedChoices, ["Bar", "individual_recursive"], {
      what: `round ${round}: the choices`,
    });
  }
});

test("Space on the breadcrumb switch, Tab and Enter print the tickets with the switched choice", async () => {
  await page.evaluate(async () => {
    const { configuration } = window.__TAVELIN_TEST__.store;
    await configuration.updateLastPrinter("Bar");
    await configuration.updatePrintOption("folder_or_task");
    await configuration.updatePrintBreadcrumb(true);
  });
  for (const breadcrumb of [false, true]) {
    await openDialog(["Milk"]);
    const jobs = scheduler.captured().length;
    await page.focus(".print-dialog [role=switch]");
    await page.keyboard.press("Space");
    await page.keyboard.press("Tab");
    assert.equal(
      await page.evaluate(() => document.activeElement.classList.contains("print-dialog-print")),
      true,
      "Tab from the switch reaches Print while the previews are drawn again",
    );
    await page.keyboard.press("Enter");
    await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "the print to end" });
    await waitFor(() => scheduler.captured().length === jobs + 1, { what: "the captured job" });
    const expected = await page.evaluate(
      async (items) => Array.from(await window.ticketHarness.encodeTickets(items)),
      [ticket({ title: "Milk", breadcrumb: breadcrumb ? ["Groceries"] : [] })],
    );
    assert.ok(
      scheduler.captured()[jobs].equals(Buffer.from(expected)),
      `breadcrumb ${breadcrumb}: other bytes`,
    );
  }
});

test("with a select's list open over or below its button, a click on the title, the preview or the button closes only the list", async () => {
  await page.evaluate(async () => {
    const { configuration } = window.__TAVELIN_TEST__.store;
    // With no printer chosen its list opens below its button.
    await configuration.updateLastPrinter("");
    await configuration.updatePrintOption("folder_or_task");
  });
  const placements = new Set();
  for (const size of [
    [1024, 600],
    [1366, 768],
    [1200, 850],
  ]) {
    await sizeWindow(size);
    await openDialog(["Call the plumber", "Groceries"]);
    for (const label of ["Printer", "Option"]) {
      for (const target of ["title", "preview", "button"]) {
        const what = `${size} ${label} list, a click on the ${target}`;
        await (await triggerOf(label)).click();
        const placed = await openList(label);
        const middle = (placed.trigger.top + placed.trigger.bottom) / 2;
        const over = placed.chosen !== null && placed.chosen.top <= middle && middle <= placed.chosen.bottom;
        placements.add(`${label} ${over ? "over" : "below"}`);
        const point = await page.evaluate(
          (target, label) => {
            const element =
              target === "title"
                ? document.querySelector(".print-dialog .files-dialog-title")
                : target === "preview"
                  ? document.querySelector(".print-dialog-preview")
                  : [...document.querySelectorAll(".print-dialog-label")].find((l) => l.textContent === label)
                      .nextElementSibling;
            const { left, top, height } = element.getBoundingClientRect();
            return { x: left + 8, y: top + height / 2 };
          },
          target,
          label,
        );
        await page.mouse.click(point.x, point.y);
        await page.waitForFunction(() => !document.querySelector("[role=listbox]"));
        assert.equal((await dialogState()).open, true, `${what}: the dialog stays open`);
      }
    }
    await page.keyboard.press("Escape");
    await waitForEqual(dialogState, { open: false, notices: [], print: null }, { what: "Escape to close" });
  }
  assert.ok(
    placements.has("Printer below") && [...placements].some((placement) => placement.endsWith("over")),
    `lists over and below their buttons: ${[...placements]}`,
  );
});
