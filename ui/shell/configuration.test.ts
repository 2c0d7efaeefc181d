import { createStore } from "../core/testing/store";

describe("settings", () => {
  it("start at their defaults", () => {
    const { configuration } = createStore();
    expect([
      configuration.lastPrinter,
      configuration.printBreadcrumb,
      configuration.printOption,
      configuration.recentFiles,
      configuration.userAcceptedErrorReporting,
      configuration.updateChannel,
    ]).toEqual(["", true, "individual", [], false, "stable"]);
  });

  it("keep recent files newest first, without duplicates, at most ten, letter case mattering", async () => {
    const { configuration } = createStore();
    for (let n = 1; n <= 11; n++) await configuration.addRecentFile(`C:\\lists\\${n}.tvl`);
    await configuration.addRecentFile("C:\\lists\\5.tvl");
    await configuration.addRecentFile("C:\\LISTS\\5.tvl");
    expect(configuration.recentFiles).toEqual([
      "C:\\LISTS\\5.tvl",
      "C:\\lists\\5.tvl",
      ...[11, 10, 9, 8, 7, 6, 4, 3].map((n) => `C:\\lists\\${n}.tvl`),
    ]);
    const before = configuration.recentFiles;
    await configuration.clearRecentFiles();
    expect(configuration.recentFiles).toEqual([]);
    expect(before).toHaveLength(10); // replaced, never edited in place
  });

  it.each([
    ["updateLastPrinter", "lastPrinter", "EPSON TM-T20"],
    ["updatePrintBreadcrumb", "printBreadcrumb", false],
    ["updatePrintOption", "printOption", "folder_or_task"],
    ["updateUserAcceptedErrorReporting", "userAcceptedErrorReporting", true],
  ] as const)("%s sets %s, also when handed on as a callback", async (method, field, value) => {
    const { configuration } = createStore();
    const update = configuration[method] as (value: unknown) => Promise<void>;
    await update(value);
    expect(configuration[field]).toBe(value);
  });
});
