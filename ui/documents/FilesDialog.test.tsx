// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { runInAction } from "mobx";
import { rootStore } from "../shell/root-store";
import { settle } from "../core/testing/store";
import { FilesDialog } from "./FilesDialog";
import { FakeHost } from "./testing/fake-host";

// The host is in place before the store exists, so the settings load from it; every test then
// gets a fresh one, which the settings write to.
let host = new FakeHost();
const store = rootStore();
const recent = "/home/me/lists/groceries.tvl";

beforeAll(() => store.configuration.fetchConfig());

beforeEach(async () => {
  host = new FakeHost();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  await store.configuration.updateConfigValue("recentFiles", [recent]);
  host.files.set(recent, "[]");
});

afterEach(async () => {
  cleanup();
  await settle();
  runInAction(() => (store.file.currentFile = null));
  store.ui.setCommandMenu({ isOpen: false });
  vi.restoreAllMocks();
});

async function showDialog() {
  render(<FilesDialog />);
  expect(screen.queryByRole("dialog")).toBeNull();
  act(() => store.ui.setCommandMenu({ isOpen: true }));
  await act(settle);
  return screen.getByRole("dialog");
}

const isOpen = () => store.ui.commandMenu.isOpen;

describe("the files dialog", () => {
  it("shows nothing while closed, and its head and the file actions while open", async () => {
    const dialog = await showDialog();
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(screen.getByRole("dialog", { name: "Files", description: "Create or open a file" })).toBe(dialog);
    for (const text of ["New file", "Open file", "Clear recent files", "groceries.tvl"])
      expect(dialog.textContent).toContain(text);
    expect(store.ui.context).toBe("dialog");
    act(() => store.ui.setCommandMenu({ isOpen: false }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" })],
    [
      "a click on the backdrop",
      () => {
        const backdrop = document.querySelector(".files-dialog-backdrop")!;
        fireEvent.pointerDown(backdrop);
        fireEvent.mouseDown(backdrop);
        fireEvent.click(backdrop);
      },
    ],
    ["the close button", () => fireEvent.click(screen.getByRole("button", { name: "Close" }))],
  ])("%s closes it", async (_, dismiss) => {
    await showDialog();
    dismiss();
    await act(settle);
    expect(isOpen()).toBe(false);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a click inside it leaves it open", async () => {
    const dialog = await showDialog();
    fireEvent.pointerDown(dialog);
    fireEvent.mouseDown(dialog);
    fireEvent.click(dialog);
    await act(settle);
    expect(isOpen()).toBe(true);
  });

  it.each([
    ["New file", "plugin:dialog|save"],
    ["Open file", "plugin:dialog|open"],
  ])("%s closes it before the file dialog has been answered", async (text, fileDialog) => {
    host.hold(fileDialog);
    await showDialog();
    fireEvent.click(screen.getByText(text));
    expect(isOpen()).toBe(false);
    await act(settle);
    expect(host.pending(fileDialog)).toBe(1);
    host.release(fileDialog);
  });

  it("a recent entry closes it and opens its document", async () => {
    await showDialog();
    fireEvent.click(screen.getByText("groceries.tvl"));
    expect(isOpen()).toBe(false);
    await act(settle);
    expect(store.file.currentFile).toBe(recent);
  });

  it("Clear recent files leaves it open", async () => {
    const dialog = await showDialog();
    fireEvent.click(screen.getByText("Clear recent files"));
    await act(settle);
    expect(isOpen()).toBe(true);
    expect(dialog.textContent).not.toContain("groceries.tvl");
  });
});
