// @vitest-environment jsdom
import { act } from "@testing-library/react";
import { runInAction } from "mobx";
import { isHotkeyPressed } from "../core/input/hotkeys-tracker";
import { settle } from "../core/testing/store";
import { startInterface } from "./bootstrap";
import { rootStore } from "./root-store";
import { installFakeHost } from "./testing/fake-host";

describe("starting the interface", () => {
  it("renders the start screen once, follows held keys, and binds the keys to the program's store", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const debug = vi.spyOn(console, "debug").mockImplementation(() => {});
    const calls = installFakeHost();
    const root = document.createElement("div");
    document.body.append(root);

    await act(async () => {
      startInterface(root);
      await settle();
    });
    expect(root.textContent).toContain("No File Open");
    // Without StrictMode every view mounts once: each start-up question is asked once.
    for (const name of ["get_startup_file", "plugin:app|version"])
      expect(calls.filter((call) => call === name)).toHaveLength(1);

    // Held keys are followed from the start.
    const control = { key: "Control", code: "ControlLeft" };
    document.dispatchEvent(new KeyboardEvent("keydown", { ...control, ctrlKey: true }));
    expect(isHotkeyPressed("ctrl")).toBe(true);
    document.dispatchEvent(new KeyboardEvent("keyup", control));
    expect(isHotkeyPressed("ctrl")).toBe(false);

    // The bindings are registered, and held to the context of the program's one store: over the
    // start screen, the file keys say why they do nothing.
    expect(runInAction(() => rootStore().ui.context)).toBe("dialog");
    document.body.dispatchEvent(
      new KeyboardEvent("keydown", { key: "n", code: "KeyN", ctrlKey: true, bubbles: true }),
    );
    expect(debug).toHaveBeenLastCalledWith(
      'Key runs nothing: NewFileWithKeyboard fires only in the context "selection", not in "dialog"',
    );
  });
});
