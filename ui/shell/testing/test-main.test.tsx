// @vitest-environment jsdom
import { act, screen } from "@testing-library/react";
import { commandMap } from "../../core/commands/trigger-table";
import { settle } from "../../core/testing/store";
import { CloseCurrentFileCommand, NewFileCommand, OpenFileCommand } from "../../documents/file-commands";
import { installFakeHost } from "./fake-host";
import type { TestHarnessApi } from "./test-harness";

describe("the test build's interface", () => {
  it("starts as the program does and hands the store it draws, and the file commands, to the hook", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    installFakeHost();
    const offers: TestHarnessApi[] = [];
    window.__TAVELIN_TEST_HARNESS__ = (api) => offers.push(api);
    const root = document.createElement("div");
    root.id = "root";
    document.body.append(root);

    await act(async () => {
      await import("./test-main");
      await settle();
    });
    expect(root.textContent).toContain("No File Open");
    expect(offers).toHaveLength(1);
    const [api] = offers;
    expect(api).toMatchObject({ commandMap, NewFileCommand, OpenFileCommand, CloseCurrentFileCommand });

    // The store handed out is the one the page draws: a dialog opened through it shows.
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => {
      api.store.ui.setSettingsDialog({ isOpen: true });
      await settle();
    });
    expect(screen.getByRole("dialog").textContent).toContain("Settings");
  });
});
