// @vitest-environment jsdom
import { version as packageVersion } from "../../package.json";
import { act, cleanup, render, screen } from "@testing-library/react";
import { runInAction } from "mobx";
import { rootStore } from "./root-store";
import { HotkeysProvider } from "../core/input/HotkeysProvider";
import type { DragState } from "../core/state/interaction-state";
import { deferred, settle } from "../core/testing/store";
import { dragRecord } from "../core/testing/tree";
import { StoreProvider } from "../core/commands/store-context";
import { setHostTransport } from "../host/bridge";
import { App } from "./App";
import { commandMap } from "../core/commands/trigger-table";
import { OpenFileCommand } from "../documents/file-commands";
import { documentTextAddress } from "../documents/testing/fake-host";
import { appAnswers, installFakeHost } from "./testing/fake-host";
import { MainView } from "./MainView";
import { ToastProvider } from "./toasts";

const store = rootStore();

afterEach(() => {
  cleanup();
  setHostTransport(undefined);
  runInAction(() => {
    store.file.currentFile = null;
    store.ui.dragging = null;
    store.ui.pasteRefusal = null;
  });
});

const drag = (status: DragState["status"]): DragState => dragRecord("a", status);

const renderMainView = () =>
  render(
    <HotkeysProvider>
      <ToastProvider duration={5000} visibleToasts={3}>
        <MainView />
      </ToastProvider>
    </HotkeysProvider>,
  );

describe("the interface's views at start", () => {
  it("mount children first: the version label asks, the updater checks, then the main view shows the window and asks for the start-up document, then the root shows the window", async () => {
    const calls = installFakeHost();
    render(
      <StoreProvider>
        <HotkeysProvider>
          <App />
        </HotkeysProvider>
      </StoreProvider>,
    );
    await act(settle);
    expect(calls).toEqual([
      "plugin:app|version",
      "plugin:app|name",
      "check_for_update",
      "show_window",
      "get_startup_file",
      "show_window",
    ]);
    expect(screen.getByText("No File Open")).toBeDefined();
    expect(screen.getByText("Create a new file or open an existing one")).toBeDefined();
    expect(screen.getByText(`Tavelin v${packageVersion} linux`)).toBeDefined();
  });

  it("shows the columns while a document is open, and a fresh start screen after it closes", async () => {
    const version = deferred<string>();
    installFakeHost({ ...appAnswers, "plugin:app|version": () => version.promise });
    renderMainView();
    expect(screen.getByText("Chargement...")).toBeDefined();
    act(() => runInAction(() => (store.file.currentFile = "/home/me/lists/home.tvl")));
    expect(screen.queryByText("No File Open")).toBeNull();
    expect(screen.getByRole("button", { name: "Main menu" })).toBeDefined();
    version.resolve(packageVersion);
    await act(settle);
    act(() => runInAction(() => (store.file.currentFile = null)));
    expect(screen.getByText("Chargement...")).toBeDefined();
    await act(settle);
    expect(screen.getByText(`Tavelin v${packageVersion} linux`)).toBeDefined();
  });

  it("comes up with the start screen, which gives way to the start-up document once it is read", async () => {
    const text = deferred<string>();
    const path = "/home/me/lists/start.tvl";
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    installFakeHost({
      ...appAnswers,
      get_startup_file: () => path,
      open_document_text: () => text.promise.then(documentTextAddress),
    });
    const view = renderMainView();
    await act(settle);
    expect(screen.getByText("No File Open")).toBeDefined();
    text.resolve("[]");
    await act(settle);
    expect(screen.queryByText("No File Open")).toBeNull();
    expect(view.container.querySelector(".columns-container")).not.toBeNull();
    expect(log).toHaveBeenCalledWith("🎉 Opening file:", path);
    log.mockRestore();
  });

  it("marks the view with the grabbing cursor only while items are dragged", async () => {
    installFakeHost();
    const view = renderMainView();
    await act(settle);
    const main = view.container.querySelector("main")!;
    const cursors = [];
    for (const dragging of [drag("start"), drag("drag"), null]) {
      act(() => runInAction(() => (store.ui.dragging = dragging)));
      cursors.push(main.classList.contains("cursor-grabbing"));
    }
    expect(cursors).toEqual([false, true, false]);
  });

  it("tells of a failed save in a lasting toast and the header until the next save of the document ends well", async () => {
    const path = "/home/me/lists/home.tvl";
    const failures = [
      "Parent directory does not exist: /home/me/lists",
      "/home/me/lists/home.tvl is read-only",
    ];
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "info").mockImplementation(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    installFakeHost({
      ...appAnswers,
      open_document_text: () =>
        documentTextAddress(JSON.stringify([{ id: "a".repeat(24), parent_id: "root", position: "a0" }])),
      // Only a message that writes the file can fail; handing the records over after the open does not.
      save_document_changes: (args: { write?: boolean }) =>
        args.write && failures.length > 0 ? Promise.reject(failures.shift()) : Promise.resolve(null),
    });
    const view = renderMainView();
    await act(settle);
    await act(async () => {
      store.commands.executeCommand(new OpenFileCommand(commandMap.OpenRecentFileWithCli, { path }));
      await settle();
    });
    const edit = async () =>
      act(async () => {
        store.transactions.transaction(
          () => store.pool.getItemById("a".repeat(24))!.updateText("x" + Math.random()),
          commandMap.ExitEditWithKeyboard,
        );
        await settle();
      });
    const shown = () => ({
      toasts: screen.queryAllByRole("alert").map((toast) => toast.textContent),
      header: view.container.querySelector(".save-line")?.textContent?.trim(),
    });
    const notSaved = (reason: string) => ({
      toasts: ["The document is not savedCould not save " + path + ": " + reason],
      header: "Not saved",
    });

    // The save starts after the commit's frame, so each result shows a frame or so later.
    await edit();
    await vi.waitFor(() =>
      expect(shown()).toEqual(notSaved("Parent directory does not exist: /home/me/lists")),
    );
    await edit();
    await vi.waitFor(() => expect(shown()).toEqual(notSaved(path + " is read-only")));
    await edit();
    await vi.waitFor(() => expect(shown().toasts).toEqual([]));
    expect(shown().header).toMatch(/^Today, \d\d:\d\d$/);
    expect(error).toHaveBeenCalledWith(
      "execute: failed to save file " + path + ": " + path + " is read-only",
    );
  });

  it("tells of a paste that left lines out under its own title", async () => {
    installFakeHost();
    renderMainView();
    await act(settle);
    const reason = '1 line is not a check-list line ("- [ ] text") and was left out.';
    act(() => runInAction(() => (store.ui.pasteRefusal = { reason, partly: true })));
    expect(screen.queryAllByRole("status").map((toast) => toast.textContent)).toEqual([
      "Some of the clipboard text was not pasted" + reason,
    ]);
  });

  it("tells of each refused paste in a toast", async () => {
    installFakeHost();
    renderMainView();
    await act(settle);
    const reason = "One of its lines holds 100,001 characters; a pasted line holds at most 100,000.";
    for (let refusal = 0; refusal < 2; refusal++) {
      act(() => runInAction(() => (store.ui.pasteRefusal = { reason })));
      expect(screen.queryAllByRole("status").map((toast) => toast.textContent)).toEqual([
        "The clipboard text was not pasted" + reason,
      ]);
    }
  });
});

describe("what an open tells in the window", () => {
  const path = "/home/me/lists/home.tvl";
  afterEach(() =>
    runInAction(() => {
      store.file.openFailure = null;
      store.file.replacedBytesFile = null;
    }),
  );
  const document = JSON.stringify([
    { id: "a".repeat(24), parent_id: "root", position: "a0", text: "caf\ufffd" },
  ]);
  it.each<[string, () => Promise<string>, { role: string; text: string }[]]>([
    [
      "a failed read names the path once",
      () => Promise.reject("failed to read " + path + ": No such file or directory"),
      [
        {
          role: "alert",
          text: "The document could not be openedCould not open " + path + ": No such file or directory",
        },
      ],
    ],
    [
      "a failed check gives its reason",
      async () => documentTextAddress("[{}]"),
      [
        {
          role: "alert",
          text: expect.stringMatching(
            "^The document could not be openedCould not open " +
              path +
              ': This is not a document: record 1, field "id": ',
          ),
        },
      ],
    ],
    [
      "a file that held bytes that are not UTF-8 opens, and says so",
      async () => documentTextAddress(document) + "#replaced-bytes",
      [
        {
          role: "status",
          text:
            "Some of the document could not be read" +
            path +
            " held bytes that are not UTF-8 text; they show as \ufffd, and the next save writes that in their place.",
        },
      ],
    ],
    ["a file that is UTF-8 opens without a word", async () => documentTextAddress(document), []],
  ])("%s", async (_, answer, toasts) => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    installFakeHost({ ...appAnswers, open_document_text: answer });
    renderMainView();
    await act(settle);
    await act(async () => {
      store.commands.executeCommand(new OpenFileCommand(commandMap.OpenRecentFileWithCli, { path }));
      await settle();
    });
    await vi.waitFor(() =>
      expect(store.file.currentFile === path || store.file.openFailure !== null).toBe(true),
    );
    await act(settle);
    expect(
      [...window.document.querySelectorAll(".toast")].map((toast) => ({
        role: toast.getAttribute("role"),
        text: toast.textContent,
      })),
    ).toEqual(toasts);
  });
});
