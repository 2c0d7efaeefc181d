// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { runInAction } from "mobx";
import { rootStore } from "../shell/root-store";
import { settle } from "../core/testing/store";
import { FakeHost } from "../documents/testing/fake-host";
import { PrintDialog } from "./PrintDialog";

new FakeHost();
const store = rootStore();

afterEach(async () => {
  cleanup();
  await settle();
  store.ui.setPrintDialog({ isOpen: false });
  runInAction(() => (store.file.currentFile = null));
});

async function openDialog() {
  runInAction(() => (store.file.currentFile = "/home/me/lists.tvl"));
  render(<PrintDialog />);
  expect(screen.queryByRole("dialog")).toBeNull();
  act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: [] }));
  await act(settle);
  expect(store.ui.context).toBe("dialog");
  return screen.getByRole("dialog", { name: "Print" });
}

// The print command opens the dialog state; every way out must close it again, or the window
// would stay in the dialog context for good.
describe("the print dialog stand-in", () => {
  it.each([
    [
      "its Close button",
      (dialog: HTMLElement) => fireEvent.click(dialog.querySelector(".print-dialog-close")!),
    ],
    [
      "the head's close button",
      (dialog: HTMLElement) => fireEvent.click(dialog.querySelector(".files-dialog-close")!),
    ],
    ["Escape", (dialog: HTMLElement) => fireEvent.keyDown(dialog, { key: "Escape" })],
  ])("closes with %s and gives the document its context back", async (_, close) => {
    const dialog = await openDialog();
    act(() => close(dialog));
    await act(settle);
    expect(store.ui.printDialog.isOpen).toBe(false);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(store.ui.context).toBe("none");
  });
});
