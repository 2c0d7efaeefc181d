// Time to draw one ticket and encode it for the printer, in the program's own web engine, for
// tickets of 10, 100 and 900 lines. Aim: at most 5 ms a ticket up to 100 lines.
import { rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { allowTestScripts, launch, repoRoot } from "../e2e/harness.mjs";
import { buildTestPage, testPageScript } from "../e2e/test-page.mjs";

const cases = [
  { lines: 10, runs: 30 },
  { lines: 100, runs: 15 },
  { lines: 900, runs: 4 },
];
const aimMs = 5;
const aimLines = 100;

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
      (lines, runs) => {
        const { renderPrintItem, EscPosEncoder } = window.ticketHarness;
        // A folder ticket: one title line and a checklist entry on each further line.
        const ticket = {
          id: "bench",
          title: "Weekly groceries",
          breadcrumb: [],
          checklist: Array.from({ length: lines - 1 }, (_, n) => `Item number ${n + 1} of the list`),
        };
        const once = () => {
          const start = performance.now();
          const picture = renderPrintItem(ticket);
          const drawn = performance.now();
          const encoder = new EscPosEncoder({ feedBeforeCut: 2 }).initialize().codepage("auto");
          const bytes = encoder
            .image(picture.data, picture.width, picture.height, "threshold", 128)
            .cut()
            .encode();
          const encoded = performance.now();
          return {
            draw: drawn - start,
            encode: encoded - drawn,
            height: picture.height,
            bytes: bytes.length,
          };
        };
        once();
        return Array.from({ length: runs }, once);
      },
      lines,
      runs,
    );
    const draw = median(timings.map((t) => t.draw));
    const encode = median(timings.map((t) => t.encode));
    const total = median(timings.map((t) => t.draw + t.encode));
    results.push({
      lines,
      runs,
      heightPx: timings[0].height,
      bytes: timings[0].bytes,
      medianDrawMs: +draw.toFixed(2),
      medianEncodeMs: +encode.toFixed(2),
      medianTotalMs: +total.toFixed(2),
      aimMs: lines <= aimLines ? aimMs : null,
      withinAim: lines <= aimLines ? total <= aimMs : null,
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
