// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { runInAction } from "mobx";
import { rootStore } from "../shell/root-store";
import { settle } from "../core/testing/store";
import { FileActionList } from "./FileActionList";
import { FakeHost } from "./testing/fake-host";

// The host is in place before the store exists, so the settings load from it; every test then
// gets a fresh one, which the settings write to.
let host = new FakeHost();
const store = rootStore();

const home = "/home/me/lists/home/groceries.tvl";
const work = "/home/me/lists/work/groceries.tvl";
const doc = "/home/someone/Documents/Recipes/cakes.tvl";
const editedId = "a".repeat(24);

let errors: unknown[][];

beforeAll(() => store.configuration.fetchConfig());

beforeEach(async () => {
  host = new FakeHost();
  errors = [];
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation((...args) => void errors.push(args));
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

async function showList(recentFiles: string[]) {
  await store.configuration.updateConfigValue("recentFiles", recentFiles);
  const done = vi.fn();
  const view = render(<FileActionList onOperationComplete={done} className="in-a-card" />);
  return { done, list: view.container.firstElementChild as HTMLElement };
}

/** Each part of the list: its text, and its icon's name for a button. */
function parts(list: HTMLElement): string[] {
  return [...list.children].map((part) => {
    const icon = part.querySelector("i")?.className.match(/fa-(?!light)([\w-]+)/)?.[1];
    const lines = part.querySelectorAll(".recent-file > span");
    const text = lines.length ? [...lines].map((line) => line.textContent).join(" | ") : part.textContent;
    return icon ? `[${icon}] ${text}` : `${text}`;
  });
}

describe("the file actions list", () => {
  it("shows only Actions, New file and Open file while there are no recent documents", async () => {
    const { list } = await showList([]);
    expect(parts(list)).toEqual(["Actions", "[file] New file", "[folder-open] Open file"]);
    expect(list.className).toBe("file-action-list in-a-card");
  });

  it("lists the recent documents newest first; two of one name are told apart by their folders", async () => {
    const { list } = await showList([work, doc, home]);
    expect(parts(list)).toEqual([
      "Actions",
      "[file] New file",
      "[folder-open] Open file",
      "[trash-can-list] Clear recent files",
      "Recent files",
      "[file-text] groceries.tvl | /home/me/lists/work",
      "[file-text] cakes.tvl | /home/.../Recipes",
      "[file-text] groceries.tvl | /home/me/lists/home",
    ]);
  });

  it("Clear recent files hides the clear button and the recent part at once and stores []", async () => {
    const { list, done } = await showList([work, home]);
    fireEvent.click(screen.getByText("Clear recent files"));
    expect(parts(list)).toEqual(["Actions", "[file] New file", "[folder-open] Open file"]);
    await act(settle);
    expect(host.settings.get("recentFiles")).toEqual({ value: [] });
    expect(done).not.toHaveBeenCalled();
  });

  it("a recent entry opens its document without a dialog and moves it to the top", async () => {
    host.files.set(home, "[]");
    const { list, done } = await showList([work, home]);
    fireEvent.click(screen.getByText("/home/me/lists/home"));
    expect(done).toHaveBeenCalledTimes(1);
    await act(settle);
    expect(store.file.currentFile).toBe(home);
    expect(host.callsOf("plugin:dialog|open")).toEqual([]);
    expect(errors).toEqual([]);
    expect(store.configuration.recentFiles).toEqual([home, work]);
    expect(host.settings.get("recentFiles")).toEqual({ value: [home, work] });
    // The list follows the store while it stays mounted.
    expect(parts(list).slice(5)).toEqual([
      "[file-text] groceries.tvl | /home/me/lists/home",
      "[file-text] groceries.tvl | /home/me/lists/work",
    ]);
  });

  it.each([
    ["New file", "plugin:dialog|save"],
    ["Open file", "plugin:dialog|open"],
  ])("%s reports its start before the dialog has been answered", async (text, dialog) => {
    host.hold(dialog);
    const { done } = await showList([]);
    fireEvent.click(screen.getByText(text));
    expect(done).toHaveBeenCalledTimes(1);
    await act(settle);
    expect(host.pending(dialog)).toBe(1);
    host.release(dialog);
    await act(settle);
    expect(store.file.currentFile).toBeNull();
  });

  it.each(["New file", "Open file", "groceries.tvl"])(
    "%s reports its start also when the command is refused while an item is edited",
    async (text) => {
      runInAction(() => {
        store.file.currentFile = doc;
        store.ui.editingItemId = editedId;
      });
      const { done } = await showList([home]);
      fireEvent.click(screen.getByText(text));
      await act(settle);
      expect(done).toHaveBeenCalledTimes(1);
      expect(host.calls.filter((call) => !call.name.startsWith("plugin:store"))).toEqual([]);
      expect(store.file.currentFile).toBe(doc);
    },
  );
});
