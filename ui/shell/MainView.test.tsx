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
import { appAnswers, installFakeHost } from "./fake-host";
import { MainView } from "./MainView";

const store = rootStore();

afterEach(() => {
  cleanup();
  setHostTransport(undefined);
  runInAction(() => {
    store.file.currentFile = null;
    store.ui.dragging = null;
  });
});

const drag = (status: DragState["status"]): DragState => dragRecord("a", status);

describe("the interface's views at start", () => {
  it("mount children first: the version label asks, then the main view shows the window and asks for the start-up document, then the root shows the window", async () => {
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
    render(
      <HotkeysProvider>
        <MainView />
      </HotkeysProvider>,
    );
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
      "plugin:fs|read_text_file": () => text.promise,
    });
    const view = render(
      <HotkeysProvider>
        <MainView />
      </HotkeysProvider>,
    );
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
    const view = render(
      <HotkeysProvider>
        <MainView />
      </HotkeysProvider>,
    );
    await act(settle);
    const main = view.container.querySelector("main")!;
    const cursors = [];
    for (const dragging of [drag("start"), drag("drag"), null]) {
      act(() => runInAction(() => (store.ui.dragging = dragging)));
      cursors.push(main.classList.contains("cursor-grabbing"));
    }
    expect(cursors).toEqual([false, true, false]);
  });
});
