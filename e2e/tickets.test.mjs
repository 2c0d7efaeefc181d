// Tickets in the program's own window: the fonts its web engine picks for the ticket texts, the
// pictures its canvas draws, and a print job as the host's `print` receives it. The tickets'
// code is put into the running page, where it reaches the real host.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { gunzipSync } from "node:zlib";
import { allowTestScripts, launch, makeHome, repoRoot, testBuildPath, waitFor } from "./harness.mjs";
import { buildTestPage, testPageScript } from "./test-page.mjs";
import { startScheduler } from "./cups-scheduler.mjs";

let app;
let page;
let outDir;
let requestLog;
let scheduler;

before(async () => {
  [outDir, scheduler] = await Promise.all([
    buildTestPage(join(repoRoot, "ui", "printing", "testing", "browser")),
    startScheduler(),
  ]);
  // The host sends every print to this scheduler; "Receipts" takes the jobs.
  scheduler.addQueue("Receipts");
  const home = makeHome();
  requestLog = join(home, "requests.jsonl");
  app = await launch({
    home,
    program: testBuildPath,
    env: { TAVELIN_TEST_REQUEST_LOG: requestLog, ...scheduler.env },
  });
  page = app.page;
  await allowTestScripts(page);
  await page.addScriptTag({ type: "module", content: testPageScript(outDir) });
  await page.waitForFunction(() => window.ticketHarness !== undefined);
});

after(async () => {
  await app?.stop();
  app?.cleanup();
  await scheduler?.stop();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

const ticket = (fields) => ({ id: "t", title: "", checklist: [], breadcrumb: [], ...fields });
const plumber = ticket({ title: "Call the plumber" });
const milk = ticket({ title: "Milk", breadcrumb: ["Groceries"] });
const groceries = ticket({ title: "Groceries", checklist: ["Milk", "Eggs"] });
const unusual = ticket({
  title: "ÉZ\u0351 " + "Pneumonoultramicroscopicsilicovolcanoconiosis".repeat(2),
  breadcrumb: ["בית", "x".repeat(120)],
  checklist: ["طلب رقم ١٢: شاورما دجاج مع ثوم", "Milk"],
});

/** A picture of the page as { width, height, data: number[] }, with a summary of its pixels. */
function render(printItem, background, maxCanvasRows) {
  return page.evaluate(
    (printItem, background, maxCanvasRows) => {
      const { data, width, height } = window.ticketHarness.renderPrintItem(
        printItem,
        background,
        maxCanvasRows,
      );
      return { width, height, data: Array.from(data) };
    },
    printItem,
    background,
    maxCanvasRows,
  );
}

/**
 * The families the engine drew `text` with, in each of `fonts`. The engine reports only text it
 * has laid out, so each span is laid out and painted before it is asked.
 */
async function fontsDrawing(fonts, text) {
  const client = await page.target().createCDPSession();
  try {
    await page.evaluate(
      async (fonts, text) => {
        for (const [n, font] of fonts.entries()) {
          const span = document.createElement("span");
          span.id = `font-probe-${n}`;
          span.style.font = font;
          span.textContent = text;
          document.body.append(span);
        }
        // A fallback font is found as the text is laid out.
        document.body.getBoundingClientRect();
        await document.fonts.ready;
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      },
      fonts,
      text,
    );
    await client.send("DOM.enable");
    await client.send("CSS.enable");
    const { root } = await client.send("DOM.getDocument");
    const used = [];
    for (const n of fonts.keys()) {
      const { nodeId } = await client.send("DOM.querySelector", {
        nodeId: root.nodeId,
        selector: `#font-probe-${n}`,
      });
      const { fonts: drawn } = await client.send("CSS.getPlatformFontsForNode", { nodeId });
      used.push(drawn.map((f) => f.familyName));
    }
    return used;
  } finally {
    await page.evaluate(() =>
      document.querySelectorAll("[id^=font-probe-]").forEach((span) => span.remove()),
    );
    await client.detach();
  }
}

/** The dots a printer makes of RGBA pixels, by the integer luma rule, row by row. */
function dotsOf({ width, height, data }) {
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = [];
    for (let x = 0; x < width; x++) {
      const p = (y * width + x) * 4;
      const flat = (c) => Math.round((data[p + 3] * data[p + c] + (255 - data[p + 3]) * 255) / 255);
      row.push(299 * flat(0) + 587 * flat(1) + 114 * flat(2) < 128000);
    }
    rows.push(row);
  }
  return rows;
}

test("the ticket fonts are served by Liberation Sans", async () => {
  const fonts = await page.evaluate(() => Object.values(window.ticketHarness.fonts));
  const used = await fontsDrawing(fonts, "Groceries > Call the plumber");
  for (const [n, font] of fonts.entries()) assert.deepEqual(used[n], ["Liberation Sans"], font);

  // The canvas measures the ticket fonts exactly as Liberation Sans loaded from its own files.
  const fontFile = (style) =>
    execFileSync("fc-match", ["-f", "%{file}", `Liberation Sans:style=${style}`], { encoding: "utf8" });
  const files = { regular: fontFile("Regular"), bold: fontFile("Bold") };
  assert.ok(existsSync(files.regular) && existsSync(files.bold), JSON.stringify(files));
  const widths = await page.evaluate(
    async (regular, bold) => {
      const bytes = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)).buffer;
      for (const [source, weight] of [
        [regular, "400"],
        [bold, "700"],
      ]) {
        const face = new FontFace("LiberationFromFile", bytes(source), { weight });
        document.fonts.add(await face.load());
      }
      const ctx = document.createElement("canvas").getContext("2d");
      const text = "Call the plumber, then buy Milk & Eggs (x2) >";
      const measure = (font) => ((ctx.font = font), ctx.measureText(text).width);
      return ["30px", "bold 70px", "40px"].map((size) => [
        measure(`${size} Arial`),
        measure(`${size} LiberationFromFile`),
      ]);
    },
    readFileSync(files.regular).toString("base64"),
    readFileSync(files.bold).toString("base64"),
  );
  for (const [arial, liberation] of widths) assert.equal(arial, liberation);
});

test("emoji and symbols print as the symbol font's shapes, legible after the dot threshold", async () => {
  const fonts = await page.evaluate(() => Object.values(window.ticketHarness.fonts));
  const used = await fontsDrawing(fonts, "🍕✅");
  for (const [n, font] of fonts.entries()) assert.deepEqual(used[n], ["Symbola"], font);

  // Each sign prints as its own shape, with ink enough to be read; a sign no font has would
  // print as the same empty box.
  const dotCount = (dots) => dots.flat().filter(Boolean).length;
  const signs = {};
  for (const sign of ["🍕", "✅", "\u{E000}"]) {
    signs[sign] = dotsOf(await render(ticket({ title: sign }), "white"));
  }
  const box = JSON.stringify(signs["\u{E000}"]);
  for (const sign of ["🍕", "✅"]) {
    assert.notEqual(JSON.stringify(signs[sign]), box, `${sign} prints as an empty box`);
    assert.ok(dotCount(signs[sign]) > 1000, `${sign} prints ${dotCount(signs[sign])} dots`);
  }
  assert.notEqual(JSON.stringify(signs["🍕"]), JSON.stringify(signs["✅"]));
});

test("ticket pictures are 640 wide, as high as their lines, and the same each time", async () => {
  for (const [printItem, height] of [
    [plumber, 152],
    [milk, 232],
    [groceries, 312],
    [ticket({}), 152],
  ]) {
    const first = await render(printItem);
    assert.deepEqual([first.width, first.height, first.data.length], [640, height, 640 * height * 4]);
    const again = await render(printItem);
    assert.ok(
      first.data.every((value, i) => value === again.data[i]),
      `${printItem.title}: a second rendering differs`,
    );
  }
  const drawn = dotsOf(await render(plumber));
  const inked = drawn.flat().filter(Boolean).length;
  assert.ok(inked > 500, `the title left ${inked} dots`);
  // "Call the plumber" at (20, 50): nothing left of the margin, nothing below its descenders.
  assert.ok(drawn.every((row) => row.slice(0, 20).every((dot) => !dot)));
  assert.ok(drawn.slice(70).every((row) => !row.some(Boolean)));
});

test("the preview differs from the print only in its background", async () => {
  const print = await render(groceries, "white");
  const preview = await render(groceries, "#adb5bd");
  assert.deepEqual([preview.width, preview.height], [print.width, print.height]);
  const isBackground = ({ data }, [r, g, b], i) =>
    data[i] === r && data[i + 1] === g && data[i + 2] === b && data[i + 3] === 255;
  let ink = 0;
  for (let i = 0; i < print.data.length; i += 4) {
    const onPrint = isBackground(print, [255, 255, 255], i);
    assert.equal(isBackground(preview, [0xad, 0xb5, 0xbd], i), onPrint, `pixel ${i / 4}`);
    if (!onPrint) ink++;
  }
  assert.ok(ink > 1000, `${ink} pixels of ink`);
});

test("a ticket taller than one canvas may be draws strip by strip, pixel for pixel alike", async () => {
  const list = ticket({ title: "List", checklist: Array.from({ length: 30 }, (_, n) => `Entry ${n + 1}`) });
  const whole = await render(list, "white", 10000);
  const strips = await render(list, "white", 1000);
  assert.equal(whole.height, 72 + 80 * 31);
  assert.ok(
    whole.data.every((value, i) => value === strips.data[i]),
    "the strips differ from the whole",
  );

  // 450 lines pass the web engine's 32,767 rows; the last entry is still drawn.
  const tall = ticket({ title: "Long", checklist: Array.from({ length: 449 }, (_, n) => `Entry ${n + 1}`) });
  const bottomInk = await page.evaluate((tall) => {
    const { data, width, height } = window.ticketHarness.renderPrintItem(tall);
    let dark = 0;
    for (let i = (height - 160) * width * 4; i < data.length; i += 4) if (data[i] < 128) dark++;
    return { height, dark };
  }, tall);
  assert.equal(bottomInk.height, 72 + 80 * 450);
  assert.ok(bottomInk.dark > 100, JSON.stringify(bottomInk));
});

test("the ticket worker draws the page canvas's pixels exactly, also for a ticket of many strips", async () => {
  const tall = ticket({
    title: "Tall 🍕 list",
    breadcrumb: ["Groceries"],
    checklist: Array.from({ length: 120 }, (_, n) => `Entry ✅ ${n + 1} of a list taller than one strip`),
  });
  for (const [what, printItem] of [
    ["the worked example", plumber],
    ["a folder", groceries],
    ["a ticket of three strips", tall],
    ["right-to-left texts, long words and marks", unusual],
  ]) {
    const result = await page.evaluate(async (printItem) => {
      const { renderPrintItem, workerPreview } = window.ticketHarness;
      const golden = renderPrintItem(printItem, "#adb5bd");
      const drawn = await workerPreview(printItem, "#adb5bd");
      let differing = 0;
      for (let i = 0; i < golden.data.length; i++) if (golden.data[i] !== drawn.data[i]) differing++;
      let ink = 0;
      for (let i = 0; i < golden.data.length; i += 4) if (golden.data[i] < 0x80) ink++;
      return { size: [drawn.width, drawn.height], goldenSize: [golden.width, golden.height], differing, ink };
    }, printItem);
    assert.deepEqual(result.size, result.goldenSize, what);
    assert.ok(result.ink > 500, `${what}: ${result.ink} dark pixels`);
    assert.equal(result.differing, 0, what);
  }
});

/** The tickets' pictures as the printer makes them: their job, drawn by the ticket worker, read back. */
function printedPictures(printItems) {
  return page.evaluate(async (printItems) => {
    const { encodeTickets, decodeJob } = window.ticketHarness;
    return decodeJob(await encodeTickets(printItems)).pictures.map((picture) => picture.rows);
  }, printItems);
}

const dotCount = (rows) => rows.flat().filter(Boolean).length;
/** The columns of `rows` that hold a dot. */
const inkedColumns = (rows) => [...new Set(rows.flatMap((row) => row.flatMap((dot, x) => (dot ? [x] : []))))];

/** The dots of `text` drawn once at (20, 100) on a canvas wide enough for all of it. */
function dotsOfOneLine(text, font) {
  return page.evaluate(
    (text, font) => {
      const ctx = document.createElement("canvas").getContext("2d", { willReadFrequently: true });
      ctx.font = font;
      ctx.canvas.width = Math.ceil(ctx.measureText(text).width) + 80;
      ctx.canvas.height = 160;
      ctx.fillStyle = "white";
      ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
      ctx.fillStyle = "black";
      ctx.font = font;
      ctx.fillText(text, 20, 100);
      const { data } = ctx.getImageData(0, 0, ctx.canvas.width, ctx.canvas.height);
      let dots = 0;
      for (let i = 0; i < data.length; i += 4)
        if (299 * data[i] + 587 * data[i + 1] + 114 * data[i + 2] < 128000) dots++;
      return { dots, width: ctx.measureText(text).width };
    },
    text,
    font,
  );
}

/** The ticket laid out as the page's canvas measures it. */
const layoutOf = (printItem) => page.evaluate((item) => window.ticketHarness.ticketLayout(item), printItem);

test("the layout examples keep their lines where they were", async () => {
  const layouts = await Promise.all([plumber, milk, groceries].map(layoutOf));
  const lines = ({ marks }) => marks.map((mark) => [mark.kind, mark.text, mark.x, mark.y]);
  assert.deepEqual(layouts.map(lines), [
    [["text", "Call the plumber", 20, 50]],
    [
      ["text", "Groceries >", 20, 30],
      ["text", "Milk", 20, 130],
    ],
    [
      ["text", "Groceries", 20, 50],
      ["box", undefined, 20, 114],
      ["text", "Milk", 75, 150],
      ["box", undefined, 20, 194],
      ["text", "Eggs", 75, 230],
    ],
  ]);
  assert.deepEqual(
    layouts.map((layout) => layout.end),
    [150, 230, 310],
  );
});

test("a word wider than the paper prints every character, on as many lines as it needs", async () => {
  const word = "Supercalifragilisticexpialidocious".repeat(9).slice(0, 300);
  // The ticket texts are shortened to 100 characters before they are laid out.
  const shortened = word.slice(0, 97) + "...";
  const fonts = await page.evaluate(() => window.ticketHarness.fonts);
  const emptyEntry = (await printedPictures([ticket({ checklist: [""] })]))[0];
  for (const [what, printItem, text, font, otherDots] of [
    ["a title", ticket({ title: word }), shortened, fonts.TITLE_FONT, 0],
    ["a breadcrumb", ticket({ breadcrumb: [word] }), shortened + " >", fonts.BREADCRUMB_FONT, 0],
    [
      "a checklist line",
      ticket({ checklist: [word] }),
      shortened,
      fonts.CHECKLIST_FONT,
      dotCount(emptyEntry),
    ],
  ]) {
    const [[rows], layout] = await Promise.all([printedPictures([printItem]), layoutOf(printItem)]);
    const columns = inkedColumns(rows);
    assert.ok(Math.max(...columns) < 625, `${what}: ink at column ${Math.max(...columns)}`);
    assert.ok(!rows.some((row) => row[639]), `${what}: ink at the paper's edge`);
    const whole = await dotsOfOneLine(text, font);
    // Every line holds at most 600 pixels of it.
    const textLines = Math.ceil(whole.width / 600);
    const lines = layout.marks.filter((mark) => mark.font === font).length;
    assert.ok(textLines > 1 && lines >= textLines && lines <= textLines + 1, `${what}: ${lines} lines`);
    // As much ink as the text drawn whole on one line, give or take the edges of its glyphs.
    const dots = dotCount(rows) - otherDots;
    assert.ok(Math.abs(dots - whole.dots) < whole.dots * 0.04, `${what}: ${dots} dots of ${whole.dots}`);
  }
});

/**
 * The glyphs at the two ends of the ink in rows `from` to `to`: each as its count of separate
 * parts from top to bottom (a colon or "!" has two), its width and where it stands.
 */
function lineEnds(rows, from, to) {
  const band = rows.slice(from, to);
  const columns = inkedColumns(band).sort((a, b) => a - b);
  const glyphAt = (start, step) => {
    let x = start;
    while (band.some((row) => row[x + step])) x += step;
    const [left, right] = step > 0 ? [start, x] : [x, start];
    const inked = band.map((row) => row.slice(left, right + 1).some(Boolean));
    const parts = inked.filter((dot, y) => dot && !inked[y - 1]).length;
    return { left, right, parts };
  };
  return { left: glyphAt(columns[0], 1), right: glyphAt(columns.at(-1), -1) };
}

/** A colon or an exclamation mark: narrow, in two parts one above the other. */
const isPunctuation = (glyph) => glyph.parts === 2 && glyph.right - glyph.left < 20;

test("a right-to-left title prints from the right margin, its punctuation at the end of its reading order", async () => {
  for (const [what, title, punctuatedLine] of [
    // The colon ends the first line.
    ["Arabic", "طلب رقم ١٢: شاورما دجاج مع ثوم", 0],
    ["Hebrew", "לקנות חלב!", 0],
  ]) {
    const printItem = ticket({ title });
    const [[rows], layout] = await Promise.all([printedPictures([printItem]), layoutOf(printItem)]);
    for (const [n, mark] of layout.marks.entries()) {
      const ends = lineEnds(rows, Math.max(0, mark.y - 70), mark.y + 25);
      assert.ok(
        ends.right.right >= 600 && ends.right.right < 622,
        `${what} line ${n}: ends at ${ends.right.right}`,
      );
      if (n !== punctuatedLine) continue;
      assert.ok(isPunctuation(ends.left), `${what}: at the line's left end ${JSON.stringify(ends.left)}`);
      assert.ok(!isPunctuation(ends.right), `${what}: at the line's right end ${JSON.stringify(ends.right)}`);
    }
  }
});

test("marks above capitals on the first line print whole, below the picture's top", async () => {
  const [[marked], [plain], layout] = await Promise.all([
    printedPictures([ticket({ title: "ÉZ\u0351" })]),
    printedPictures([ticket({ title: "EZ" })]),
    layoutOf(ticket({ title: "ÉZ\u0351" })),
  ]);
  assert.ok(!marked[0].some(Boolean), "ink in the picture's first row");
  // The capitals stand on the baseline: their bottom row is the last one inked, their top is
  // as far above it as the plain capitals' is.
  const inkedRows = (rows) => rows.flatMap((row, y) => (row.some(Boolean) ? [y] : []));
  const capitals = (rows) => ({ top: inkedRows(rows)[0], bottom: inkedRows(rows).at(-1) });
  const capHeight = capitals(plain).bottom - capitals(plain).top;
  const capTop = capitals(marked).bottom - capHeight;
  // The acute over the É, left of the Z's first column, and the ring over the Z, right of it.
  const zStart = inkedColumns(plain.map((row) => row.slice(0, 640)))
    .sort((a, b) => a - b)
    .find((x, n, columns) => n > 0 && x - columns[n - 1] > 1);
  const above = marked.slice(0, capTop - 2);
  const dotsIn = (from, to) => dotCount(above.map((row) => row.slice(from, to)));
  assert.ok(dotsIn(0, zStart) > 30, `the acute: ${dotsIn(0, zStart)} dots`);
  assert.ok(dotsIn(zStart, 640) > 30, `the ring: ${dotsIn(zStart, 640)} dots`);
  // One line, moved down by a few rows.
  assert.equal(layout.marks.length, 1);
  assert.ok(layout.end > 150 && layout.end <= 150 + 24, `ends at ${layout.end}`);
});

/** The `print` requests the host has received so far. */
function printRequests() {
  if (!existsSync(requestLog)) return [];
  return readFileSync(requestLog, "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => JSON.parse(line))
    .filter((request) => request.name === "print");
}

const hex = (bytes) => bytes.map((b) => b.toString(16).padStart(2, "0").toUpperCase()).join(" ");

async function printInPage(printItems, printer) {
  return page.evaluate(
    async (printItems, printer) => {
      const states = [];
      // A printer the host does not find fails the print; the request has reached it all the same.
      await window.ticketHarness
        .handlePrint(printItems, printer, (value) => states.push(value))
        .catch((error) => states.push(error));
      return states;
    },
    printItems,
    printer,
  );
}

test("a print's bytes, drawn by the ticket worker, equal those of the page's pictures read pixel by pixel", async () => {
  const tall = ticket({
    title: "Tall",
    checklist: Array.from({ length: 260 }, (_, n) => `Entry 🍕 ${n + 1} of a list taller than one canvas`),
  });
  for (const [what, items] of [
    ["the worked example", [plumber]],
    ["three tickets", [plumber, milk, groceries]],
    ["a ticket drawn in two strips", [tall]],
    ["right-to-left texts, long words and marks", [unusual, plumber]],
  ]) {
    const result = await page.evaluate(async (items) => {
      const { renderPrintItem, EscPosEncoder, encodeTickets } = window.ticketHarness;
      const encoder = new EscPosEncoder({ feedBeforeCut: 2 }).initialize();
      for (const item of items) {
        const picture = renderPrintItem(item, "white");
        encoder.image(picture.data, picture.width, picture.height, "threshold", 128).cut();
      }
      const golden = encoder.encode();
      const bytes = await encodeTickets(items);
      const first = bytes.findIndex((value, i) => value !== golden[i]);
      return { length: bytes.length, goldenLength: golden.length, firstDifference: first };
    }, items);
    assert.equal(result.length, result.goldenLength, what);
    assert.equal(result.firstDifference, -1, what);
  }
});

/** The job's bytes as the page sent them: compressed with gzip, as one base64 text. */
const jobBytes = (args) => [...gunzipSync(Buffer.from(args.dataGzipBase64, "base64"))];

test("a print job reaches the host's print, compressed, and the queue as the golden bytes of its tickets", async () => {
  const before = printRequests().length;
  const jobs = scheduler.captured().length;
  assert.deepEqual(await printInPage([plumber], "Receipts"), [true, false]);
  await waitFor(() => printRequests().length === before + 1, { what: "the print request" });
  const { args } = printRequests().at(-1);
  assert.deepEqual(Object.keys(args).sort(), ["dataGzipBase64", "printer"]);
  assert.equal(args.printer, "Receipts");
  // Mostly white: the text the host's GUI thread reads is a small part of the job.
  assert.ok(args.dataGzipBase64.length < 13507 / 4, `${args.dataGzipBase64.length} characters`);
  const data = jobBytes(args);
  assert.equal(data.length, 13507);
  // The host inflated it to exactly those bytes, which the queue received.
  await waitFor(() => scheduler.captured().length === jobs + 1, { what: "the captured job" });
  assert.ok(scheduler.captured()[jobs].equals(Buffer.from(data)), "the queue received other bytes");
  assert.equal(hex(data.slice(0, 17)), "1B 40 1C 2E 1B 4D 00 0A 0D 1B 33 24 1B 2A 21 80 02");
  assert.equal(hex(data.slice(-14)), "0A 1B 32 0A 0D 0A 0D 0A 0D 1D 56 00 0A 0D");

  // The bands, read back, are the dots of the ticket's picture on white.
  const { pictures } = await page.evaluate((bytes) => {
    const { pictures } = window.ticketHarness.decodeJob(Uint8Array.from(bytes));
    return { pictures: pictures.map((p) => p.rows) };
  }, data);
  const dots = dotsOf(await render(plumber, "white"));
  assert.equal(pictures.length, 1);
  assert.deepEqual(pictures[0].slice(0, 152), dots);
  assert.ok(
    pictures[0].slice(152).every((row) => !row.some(Boolean)),
    "rows 152 to 167 are white",
  );
});

test("two tickets reach the host as one job of 32,783 bytes", async () => {
  const before = printRequests().length;
  assert.deepEqual(await printInPage([plumber, milk], ""), [
    true,
    false,
    "Could not print: no printer is chosen",
  ]);
  await waitFor(() => printRequests().length === before + 1, { what: "the print request" });
  const { args } = printRequests().at(-1);
  assert.equal(args.printer, "");
  const data = jobBytes(args);
  assert.equal(data.length, 32783);
  assert.equal(hex(data.slice(13507 - 9, 13507 + 5)), "0A 0D 0A 0D 1D 56 00 0A 0D 1B 33 24 1B 2A");
  const expected = await page.evaluate(
    async (items) => Array.from(await window.ticketHarness.encodeTickets(items)),
    [plumber, milk],
  );
  assert.ok(
    data.every((value, i) => value === expected[i]),
    "the host received other bytes than the page encoded",
  );
});

test("a print that fails clears the printing state and hands the failure on", async () => {
  const outcome = (run) =>
    page.evaluate(async (run) => {
      const states = [];
      const { handlePrint } = window.ticketHarness;
      const printItems = [{ id: "t", title: "Milk", checklist: [], breadcrumb: [] }];
      // A printer name that is not a text: the host's bridge refuses the call.
      const printer = run === "refused" ? 7 : "Receipts";
      // As the worker answers a ticket it cannot draw.
      const undrawable = () => Promise.reject(new Error("Could not create canvas context"));
      try {
        await handlePrint(
          printItems,
          printer,
          (value) => states.push(value),
          run === "undrawable" ? undrawable : undefined,
        );
        return { states, error: null };
      } catch (error) {
        return { states, error: String(error) };
      }
    }, run);
  const before = printRequests().length;
  assert.deepEqual(await outcome("undrawable"), {
    states: [true, false],
    error: "Error: Could not create canvas context",
  });
  const refused = await outcome("refused");
  assert.deepEqual(refused.states, [true, false]);
  assert.match(refused.error, /printer/);
  // Only the refused call reached the host.
  assert.equal(printRequests().length, before + 1);
});
