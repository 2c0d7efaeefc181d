// Time to draw one ticket and encode it for the printer, in the program's own web engine, for
// tickets of 10, 100 and 900 lines: the picture read pixel by pixel and encoded (draw, encode),
// and the print's own way, its pixels read as a frame of the canvas (print). Aims: at most 5 ms
// for 10 lines and 500 ms for 900, the print's way.
import { rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { allowTestScripts, launch, repoRoot } from "../e2e/harness.mjs";
import { buildTestPage, testPageScript } from "../e2e/test-page.mjs";

const cases = [
  { lines: 10, runs: 30 },
  { lines: 100, runs: 15 },
  { lines: 900, runs: 4 },
];
const aimMs = { 10: 5, 900: 500 };

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const outDir = await buildTestPage(join(repoRoot, "ui", "printing", "testing", "browser"));
const app = await launch();
try {
  await allowTestScripts(app.page);
  await app.page.addScriptTag({ type: "module", content: testPageScript(outDir) });
  await app.page.waitForFunction(() => window.ticketHarness !== undefined);
  const results = [];
  for (const { lines, runs } of cases) {
    const timings = await app.page.evaluate(
      async (lines, runs) => {
        const { renderPrintItem, EscPosEncoder, encodeTickets } = window.ticketHarness;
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
          const encoder = new EscPosEncoder({ feedBeforeCut: 2 }).initialize();
          const bytes = encoder
            .image(picture.data, picture.width, picture.height, "threshold", 128)
            .cut()
            .encode();
          const encoded = performance.now();
          const printed = await encodeTickets([ticket]);
          const print = performance.now() - encoded;
          if (printed.length !== bytes.length || printed.some((value, i) => value !== bytes[i]))
            throw new Error("the print's bytes differ from the picture's");
          return {
            draw: drawn - start,
            encode: encoded - drawn,
            print,
            height: picture.height,
            bytes: bytes.length,
          };
        };
        await once();
        const timings = [];
        for (let run = 0; run < runs; run++) timings.push(await once());
        return timings;
      },
      lines,
      runs,
    );
    const draw = median(timings.map((t) => t.draw));
    const encode = median(timings.map((t) => t.encode));
    const total = median(timings.map((t) => t.draw + t.encode));
    const print = median(timings.map((t) => t.print));
    results.push({
      lines,
      runs,
      heightPx: timings[0].height,
      bytes: timings[0].bytes,
      medianDrawMs: +draw.toFixed(2),
      medianEncodeMs: +encode.toFixed(2),
      medianTotalMs: +total.toFixed(2),
      medianPrintMs: +print.toFixed(2),
      aimMs: aimMs[lines] ?? null,
      withinAim: lines in aimMs ? print <= aimMs[lines] : null,
    });
  }
  console.table(results);
  const file = join(repoRoot, "build", "bench", "tickets.json");
  writeFileSync(
    file,
    JSON.stringify({ measuredAt: new Date().toISOString(), engine: "program window", results }, null, 2) +
      "\n",
  );
  console.log(`written to ${file}`);
} finally {
  await app.stop();
  app.cleanup();
  rmSync(outDir, { recursive: true, force: true });
}
