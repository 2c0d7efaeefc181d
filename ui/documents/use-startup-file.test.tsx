// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { runInAction } from "mobx";
import type { Command } from "../core/commands/command";
import { rootStore } from "../shell/root-store";
import { commandMap } from "../core/commands/trigger-table";
import { settle } from "../core/testing/store";
import { OpenFileCommand } from "./file-commands";
import { FakeHost } from "./testing/fake-host";
import { useStartupFile } from "./use-startup-file";
import { fetchStartupDocumentAhead } from "../host/startup-file";

// The host is in place before the store exists, so the settings load from it; every test then
// gets a fresh one, which the settings write to.
let host = new FakeHost();
const store = rootStore();

const startup = "/home/me/lists/start.tvl";
const second = "/home/me/lists/second.tvl";
const third = "/home/me/lists/third.tvl";
const editedId = "a".repeat(24);

let logs: unknown[][];
let errors: unknown[][];

beforeAll(() => store.configuration.fetchConfig());

beforeEach(async () => {
  host = new FakeHost();
  logs = [];
  errors = [];
  vi.spyOn(console, "log").mockImplementation((...args) => void logs.push(args));
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation((...args) => void errors.push(args));
  for (const path of [startup, second, third]) host.files.set(path, "[]");
  host.startupFile = null;
  await store.configuration.updateConfigValue("recentFiles", []);
});

afterEach(async () => {
  cleanup();
  await settle();
  runInAction(() => {
    store.file.currentFile = null;
    store.ui.editingItemId = null;
  });
  vi.restoreAllMocks();
});

/** The host calls but the settings store's and the saves', by name and the path or event they name. */
const hostCalls = () =>
  host.calls
    .filter((call) => !call.name.startsWith("plugin:store") && call.name !== "save_document_changes")
    .map((call) => [call.name, call.args.path ?? call.args.event].filter(Boolean).join(" "));

const openings = () => logs.filter((line) => line[0] === "🎉 Opening file:").map((line) => line[1]);

async function mount() {
  const view = renderHook(() => useStartupFile());
  await act(settle);
  return view;
}

describe("the start-up document and the documents later launches name", () => {
  it("asks for the start-up document, opens it under the command-line row, then listens", async () => {
    host.startupFile = startup;
    const executed = vi.spyOn(store.commands, "executeCommand");
    await mount();
    expect(hostCalls()).toEqual(["get_startup_file", "listen file-opened", "open_document_text " + startup]);
    const command = executed.mock.calls[0][0] as Command;
    expect(command).toBeInstanceOf(OpenFileCommand);
    expect([command.trigger, command.params]).toEqual([commandMap.OpenRecentFileWithCli, { path: startup }]);
    expect(openings()).toEqual([startup]);
    expect(store.file.currentFile).toBe(startup);
    expect(host.listenerCount("file-opened")).toBe(1);
    expect(errors).toEqual([]);
  });

  describe("opens the start-up document that was read as the page started, from that text", () => {
    const record = JSON.stringify({ id: editedId, parent_id: "root", position: "a0", text: "read ahead" });
    it.each([
      ["its text is in", "[" + record + "]", null],
      ["the host could not read it", null, "failed to read " + startup + ": No such file or directory"],
    ])("%s", async (_what, text, failure) => {
      if (text === null) host.files.delete(startup);
      else host.files.set(startup, text);
      host.startupFile = startup;
      host.askStartupDocumentAhead();
      fetchStartupDocumentAhead();
      await act(settle);
      // Changed after the read: what opens is what was read.
      host.files.set(startup, "[]");
      await mount();
      expect(hostCalls()).toEqual([
        "get_startup_file",
        "open_document_text " + startup,
        "listen file-opened",
      ]);
      expect(openings()).toEqual([startup]);
      if (failure === null)
        expect(runInAction(() => store.pool.items.map((item) => item.text))).toEqual(["read ahead"]);
      expect(store.file.currentFile).toBe(failure === null ? startup : null);
      expect(store.file.openFailure).toEqual(failure === null ? null : { path: startup, reason: failure });
      // Handed out once: a view mounted later asks the host, which has nothing left.
      cleanup();
      await mount();
      expect(hostCalls().slice(3)).toEqual(["get_startup_file", "listen file-opened"]);
    });
  });

  it("without a start-up document only listens, and opens what the host announces", async () => {
    await mount();
    expect(hostCalls()).toEqual(["get_startup_file", "listen file-opened"]);
    expect(store.file.currentFile).toBeNull();
    act(() => host.emit("file-opened", second));
    await act(settle);
    expect(openings()).toEqual([second]);
    expect(store.file.currentFile).toBe(second);
  });

  it("does not listen when the start-up document cannot be asked for", async () => {
    host.hold("get_startup_file");
    await mount();
    host.refuse("get_startup_file", "get_startup_file is not available in this build");
    await act(settle);
    expect(errors).toEqual([
      ["❌ Error configuring file association:", "get_startup_file is not available in this build"],
    ]);
    expect(hostCalls()).toEqual(["get_startup_file"]);
    expect(host.listenerCount("file-opened")).toBe(0);
  });

  it("still opens the start-up document when the subscription fails", async () => {
    host.startupFile = startup;
    host.hold("listen");
    await mount();
    host.refuse("listen", "no events");
    await act(settle);
    expect(errors).toEqual([["❌ Error configuring file association:", "no events"]]);
    expect(store.file.currentFile).toBe(startup);
  });

  it("opens documents one after another in the order they arrived, each to its end", async () => {
    host.startupFile = startup;
    host.hold("open_document_text");
    await mount();
    act(() => {
      host.emit("file-opened", second);
      host.emit("file-opened", third);
    });
    const reads: string[] = [];
    for (let turn = 0; turn < 3; turn++) {
      await act(settle);
      // One read at a time: the next open starts only once the one before has ended.
      expect(host.pending("open_document_text")).toBe(1);
      reads.push(host.callsOf("open_document_text").at(-1)!.args.path as string);
      host.release("open_document_text");
    }
    await act(settle);
    expect(reads).toEqual([startup, second, third]);
    expect(openings()).toEqual([startup, second, third]);
    expect(store.file.currentFile).toBe(third);
    expect(store.configuration.recentFiles).toEqual([third, second, startup]);
  });

  it("a document announced while an item is edited opens nothing; only the console line is written", async () => {
    runInAction(() => {
      store.file.currentFile = startup;
      store.ui.editingItemId = editedId;
    });
    await mount();
    act(() => host.emit("file-opened", second));
    await act(settle);
    expect(openings()).toEqual([second]);
    expect(hostCalls()).toEqual(["get_startup_file", "listen file-opened"]);
    expect(store.file.currentFile).toBe(startup);
    expect(errors).toEqual([]);
  });

  it("stops listening on unmount, also when the subscription was still being set up", async () => {
    const settled = await mount();
    settled.unmount();
    expect(host.listenerCount("file-opened")).toBe(0);

    host.hold("listen");
    const early = await mount();
    early.unmount();
    host.release("listen");
    await act(settle);
    expect(host.listenerCount("file-opened")).toBe(0);
    act(() => host.emit("file-opened", second));
    await act(settle);
    expect(openings()).toEqual([]);
  });
});
