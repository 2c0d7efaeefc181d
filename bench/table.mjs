// The benchmark's table: a row per measure, a column per document size of each report given, the
// reports' labels heading their columns when there are several.
const format = (value) =>
  value === null || value === undefined ? "–" : value < 10 ? value.toFixed(2) : value.toFixed(0);

/** The median of the values that are numbers (the mean of the two middle ones for an even count); null for none. */
export function median(values) {
  const present = values.filter((value) => value !== null && value !== undefined && Number.isFinite(value));
  if (present.length === 0) return null;
  const sorted = present.sort((x, y) => x - y);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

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
