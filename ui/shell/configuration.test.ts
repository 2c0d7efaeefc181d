import { setHostTransport } from "../host/bridge";
import { createStore, deferred, settle, type Deferred } from "../core/testing/store";

afterEach(() => setHostTransport(undefined));

interface FakeStoreOptions {
  failOpen?: boolean;
  failRead?: boolean;
  failWrite?: boolean;
  /** Answers every read only when the test resolves this. */
  holdReads?: Deferred;
}

/** A host whose settings store holds `file`; records every call. */
function fakeSettingsHost(file: Record<string, unknown>, options: FakeStoreOptions = {}) {
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  setHostTransport({
    platform: "linux",
    listen: async () => () => {},
    invoke: async (name, args = {}) => {
      calls.push({ name, args });
      switch (name) {
        case "plugin:store|load":
          if (options.failOpen) throw "the settings file cannot be moved aside";
          return 1;
        case "plugin:store|get": {
          await options.holdReads?.promise;
          if (options.failRead) throw "no settings store is open with the id 1";
          const key = args.key as string;
          return key in file ? { exists: true, value: file[key] } : { exists: false };
        }
        case "plugin:store|set":
          if (options.failWrite) throw "disk full";
          file[args.key as string] = args.value;
          return null;
      }
      throw `Command ${name} not found`;
    },
  });
  const writes = () => calls.filter((call) => call.name === "plugin:store|set").map((call) => call.args);
  return { calls, file, writes };
}

/** A store whose settings have finished loading. */
async function loadedStore() {
  const store = createStore();
  await store.configuration.fetchConfig();
  return store;
}

const defaults = {
  lastPrinter: "",
  printBreadcrumb: true,
  printOption: "individual",
  recentFiles: [],
  userAcceptedErrorReporting: false,
  updateChannel: "stable",
};

const twelvePaths = Array.from({ length: 12 }, (_, n) => `/home/me/lists/${n}.tvl`);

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
    for (let n = 1; n <= 11; n++) await configuration.addRecentFile(`/home/me/lists/${n}.tvl`);
    await configuration.addRecentFile("/home/me/lists/5.tvl");
    await configuration.addRecentFile("/home/me/LISTS/5.tvl");
    expect(configuration.recentFiles).toEqual([
      "/home/me/LISTS/5.tvl",
      "/home/me/lists/5.tvl",
      ...[11, 10, 9, 8, 7, 6, 4, 3].map((n) => `/home/me/lists/${n}.tvl`),
    ]);
    const before = configuration.recentFiles;
    await configuration.clearRecentFiles();
    expect(configuration.recentFiles).toEqual([]);
    expect(before).toHaveLength(10); // replaced, never edited in place
  });

  it("leave out a relative path, with a warning", async () => {
    const { configuration } = createStore();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await configuration.addRecentFile("/home/me/a.tvl");
    for (const path of ["plan.tvl", "docs/plan.tvl", "./plan.tvl", "C:plan.tvl"])
      await configuration.addRecentFile(path);
    await configuration.addRecentFile("/home/me/lists/b.tvl");
    await configuration.addRecentFile("\\\\server\\share\\c.tvl");
    expect(configuration.recentFiles).toEqual([
      "\\\\server\\share\\c.tvl",
      "/home/me/lists/b.tvl",
      "/home/me/a.tvl",
    ]);
    expect(warn.mock.calls).toEqual(
      ["plan.tvl", "docs/plan.tvl", "./plan.tvl", "C:plan.tvl"].map((path) => [
        "Recent files: relative path left out:",
        path,
      ]),
    );
    warn.mockRestore();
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

describe("loading configuration.json", () => {
  it.each([
    ["a wrapped value", "lastPrinter", { value: "EPSON TM-T20" }, "EPSON TM-T20"],
    ["a wrapped false", "printBreadcrumb", { value: false }, false],
    ["a wrapped null", "printBreadcrumb", { value: null }, true],
    ["a bare value", "lastPrinter", "EPSON TM-T20", ""],
    ["a wrapper without value", "printOption", { mode: "folder_or_task" }, "individual"],
    ["an unknown mode", "printOption", { value: "everything" }, "individual"],
    ["a text for the list", "recentFiles", { value: "abc" }, []],
    ["a list of twelve, shown whole", "recentFiles", { value: twelvePaths }, twelvePaths],
    ["the beta channel", "updateChannel", { value: "beta" }, "beta"],
    ["consent as a text", "userAcceptedErrorReporting", { value: "yes" }, false],
  ])("%s of %s", async (_, key, stored, expected) => {
    fakeSettingsHost({ [key]: stored });
    const { configuration } = await loadedStore();
    expect({ ...configuration, store: undefined, settingsFile: undefined }).toMatchObject({
      ...defaults,
      [key]: expected,
    });
  });

  it("drops the relative paths of the stored list, each with a warning, and keeps the rest in order", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    fakeSettingsHost({ recentFiles: { value: ["/home/me/a.tvl", "plan.tvl", "C:\\b.tvl", "../c.tvl"] } });
    const { configuration } = await loadedStore();
    expect(configuration.recentFiles).toEqual(["/home/me/a.tvl", "C:\\b.tvl"]);
    expect(warn.mock.calls).toEqual([
      ["Recent files: relative path left out:", "plan.tvl"],
      ["Recent files: relative path left out:", "../c.tvl"],
    ]);
    warn.mockRestore();
  });

  it("opens the store with auto-save and issues the six reads at once", async () => {
    const holdReads = deferred();
    const { calls } = fakeSettingsHost({}, { holdReads });
    const { configuration } = createStore();
    await settle();
    expect(calls.map((call) => call.name)).toEqual([
      "plugin:store|load",
      ...Array(6).fill("plugin:store|get"),
    ]);
    expect(calls[0].args).toEqual({ path: "configuration.json", autoSave: true });
    expect(calls.slice(1).map((call) => call.args.key)).toEqual(Object.keys(defaults));
    holdReads.resolve();
    await configuration.fetchConfig();
    expect(configuration.settingsFile).toBe(1);
  });

  it("writes nothing until the first change, which writes that key alone, wrapped", async () => {
    const host = fakeSettingsHost({});
    const { configuration } = await loadedStore();
    expect(host.writes()).toEqual([]);
    await configuration.updatePrintBreadcrumb(false);
    expect(host.writes()).toEqual([{ rid: 1, key: "printBreadcrumb", value: { value: false } }]);
  });

  it("keeps every default and writes nothing when the store cannot be opened", async () => {
    const host = fakeSettingsHost({ lastPrinter: { value: "A" } }, { failOpen: true });
    const { configuration } = await loadedStore();
    await configuration.updateLastPrinter("B");
    expect(configuration.settingsFile).toBeNull();
    expect(configuration.lastPrinter).toBe("B");
    expect(host.writes()).toEqual([]);
  });

  it("keeps every default when a read fails, and still writes later changes", async () => {
    const host = fakeSettingsHost({ lastPrinter: { value: "A" } }, { failRead: true });
    const { configuration } = await loadedStore();
    expect(configuration.lastPrinter).toBe("");
    await configuration.updateLastPrinter("B");
    expect(host.writes()).toEqual([{ rid: 1, key: "lastPrinter", value: { value: "B" } }]);
  });

  it("cuts a stored list of twelve to ten at the next add, replacing it whole", async () => {
    const host = fakeSettingsHost({ recentFiles: { value: twelvePaths } });
    const { configuration } = await loadedStore();
    await configuration.addRecentFile(twelvePaths[11]);
    const expected = [twelvePaths[11], ...twelvePaths.slice(0, 9)];
    expect(configuration.recentFiles).toEqual(expected);
    expect(host.file.recentFiles).toEqual({ value: expected });
    await configuration.clearRecentFiles();
    expect(host.file.recentFiles).toEqual({ value: [] });
  });

  it("rejects a change whose write fails, keeping the value in memory", async () => {
    fakeSettingsHost({}, { failWrite: true });
    const { configuration } = await loadedStore();
    await expect(configuration.updatePrintOption("folder_or_task")).rejects.toBe("disk full");
    expect(configuration.printOption).toBe("folder_or_task");
  });
});

describe("a change made while the settings load", () => {
  it("joins the stored recent files instead of replacing them", async () => {
    const stored = ["/a.tvl", "/b.tvl", "/c.tvl"];
    const holdReads = deferred();
    const host = fakeSettingsHost({ recentFiles: { value: stored } }, { holdReads });
    const { configuration } = createStore();
    const added = configuration.addRecentFile("/startup.tvl");
    expect(configuration.recentFiles).toEqual(["/startup.tvl"]); // shown at once
    await settle();
    expect(host.writes()).toEqual([]); // the stored list is not yet known
    holdReads.resolve();
    await added;
    const expected = ["/startup.tvl", ...stored];
    expect(configuration.recentFiles).toEqual(expected);
    expect(host.writes()).toEqual([{ rid: 1, key: "recentFiles", value: { value: expected } }]);
  });

  it("wins over the stored value of its own key and leaves the others as stored", async () => {
    const holdReads = deferred();
    fakeSettingsHost(
      { lastPrinter: { value: "stored" }, printOption: { value: "folder_or_task" } },
      { holdReads },
    );
    const { configuration } = createStore();
    const changed = configuration.updateLastPrinter("chosen");
    holdReads.resolve();
    await changed;
    expect([configuration.lastPrinter, configuration.printOption]).toEqual(["chosen", "folder_or_task"]);
  });
});
