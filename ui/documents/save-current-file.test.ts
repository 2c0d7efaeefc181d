import { setHostTransport } from "../host/bridge";
import { commandMap } from "../core/commands/trigger-table";
import { addItems, createStore, documentPath, settle, testId } from "../core/testing/store";
import { SaveCurrentFileCommand } from "./save-current-file";

afterEach(() => {
  setHostTransport(undefined);
  vi.restoreAllMocks();
});

const save = () => new SaveCurrentFileCommand(commandMap.SaveFileWithTransaction);

describe("saving the current file", () => {
  it("logs a failed write twice and keeps the time of the last save", async () => {
    const store = createStore();
    addItems(store, { id: testId("a") });
    setHostTransport({
      platform: "windows",
      invoke: () => Promise.reject("disk full"),
      listen: async () => () => {},
    });
    vi.spyOn(console, "log").mockImplementation(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    store.commands.executeCommand(save());
    await settle();
    expect(error.mock.calls).toEqual([
      ["execute: failed to save file " + documentPath + ": disk full"],
      ["Error during command execution:", "disk full"],
    ]);
    expect(store.file.lastUpdateDate).toBeNull();
  });

  it("is refused while no document is open, and skips with a warning if run regardless", async () => {
    const store = createStore({ open: false });
    expect(save().canExecute(store)).toBe(false);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await save().execute(store);
    expect(warn).toHaveBeenCalledWith("SaveCurrentFileCommand.execute: No current file set, skipping save.");
  });

  it("fails before writing when the pool breaks the document rules", async () => {
    const store = createStore();
    addItems(store, { id: "not-an-id" });
    const invoke = vi.fn();
    setHostTransport({ platform: "windows", invoke, listen: async () => () => {} });
    await expect(save().execute(store)).rejects.toThrow(/^Validation failed: /);
    expect(invoke).not.toHaveBeenCalled();
  });
});
