// The benchmark's table: a row per measure, a column per document size of each report given, the
// reports' labels heading their columns when there are several.
const format = (value) =>
  value === null || value === undefined ? "–" : value < 10 ? value.toFixed(2) : value.toFixed(0);

export function summaryTable(reports) {
  const columns = reports.flatMap((report) =>
    report.sizes.map((size) => ({
      title: `${reports.length > 1 ? `${report.program.label} ` : ""}${size / 1000}k`,
      summary: report.summary[size],
    })),
  );
  const measures = [...new Set(columns.flatMap((column) => Object.keys(column.summary)))];
  const lines = [
    ["work", ...columns.map((column) => column.title)],
    ["---", ...columns.map(() => "---")],
    ...measures.map((measure) => [measure, ...columns.map((column) => format(column.summary[measure]))]),
  ];
  return lines.map((cells) => `| ${cells.join(" | ")} |`).join("\n");
}
