// Sets benchmark reports side by side in one table, in the order given, for example the program
// before and after a change: node bench/compare.mjs build/bench/latest-before.json build/bench/latest.json
import { readFileSync } from "node:fs";
import { summaryTable } from "./table.mjs";

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error("usage: node bench/compare.mjs <report.json>...");
  process.exit(2);
}
const reports = files.map((file) => JSON.parse(readFileSync(file, "utf8")));
for (const report of reports)
  console.log(
    `${report.program.label}: ${report.program.path}, ${report.date}, medians of ${report.runs} runs`,
  );
console.log(`\n${summaryTable(reports)}`);
