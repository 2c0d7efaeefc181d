// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { rootStore } from "./root-store";
import { commandMap } from "../core/commands/trigger-table";
import type { Command } from "../core/commands/command";
import { settle } from "../core/testing/store";
import { CloseCurrentFileCommand, NewFileCommand, OpenFileCommand } from "../documents/file-commands";
import { HotkeysProvider } from "../core/input/HotkeysProvider";
import { useKeyboardBindings } from "../core/input/keyboard-bindings";
import { MainMenu } from "./MainMenu";
import * as floatingUi from "@floating-ui/react";

// The floating machinery as it is, counted: the closed menu is to set none of it up.
vi.mock("@floating-ui/react", async (importOriginal) => {
  const original = await importOriginal<typeof import("@floating-ui/react")>();
  return { ...original, useFloating: vi.fn(original.useFloating) };
});

const store = rootStore();

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.mocked(floatingUi.useFloating).mockClear();
});

function KeyboardBindings() {
  useKeyboardBindings();
  return null;
}

/** Opens the menu; with the window's keyboard bindings installed beside it, as in the main view. */
async function openMenu({ withBindings = false } = {}) {
  const executed = vi.spyOn(store.commands, "executeCommand").mockImplementation(() => {});
  render(
    withBindings ? (
      <HotkeysProvider>
        <KeyboardBindings />
        <MainMenu />
      </HotkeysProvider>
    ) : (
      <MainMenu />
    ),
  );
  fireEvent.click(screen.getByRole("button", { name: "Main menu" }));
  await act(settle);
  return executed;
}

const entryTexts = () => screen.queryAllByRole("menuitem").map((item) => item.textContent);

describe("the main menu", () => {
  it("lists its entries in order, with their icons and two separators", async () => {
    await openMenu();
    const menu = screen.getByRole("menu");
    expect(
      [...menu.children]
        .filter((child) => child.tagName !== "svg")
        .map((child) =>
          child.getAttribute("role") === "separator"
            ? "—"
            : child.textContent + " " + child.querySelector("i")!.className,
        ),
    ).toEqual([
      "New file fa-light fa-file fa-fw main-menu-item-icon",
      "Open file fa-light fa-folder fa-fw main-menu-item-icon",
      "—",
      "Close file fa-light fa-file-circle-xmark fa-fw main-menu-item-icon",
      "—",
      "Settings fa-light fa-cog fa-fw main-menu-item-icon",
    ]);
    expect(screen.getByRole("button", { name: "Main menu" }).querySelector("i")!.className).toBe(
      "fa-light fa-bars fa-fw main-menu-button-icon",
    );
  });

  it.each([
    ["New file", NewFileCommand, commandMap.NewFileWithMouse, undefined],
    ["Open file", OpenFileCommand, commandMap.OpenFileWithMouse, {}],
    ["Close file", CloseCurrentFileCommand, commandMap.CloseCurrentFileWithMouse, undefined],
  ])("%s closes the menu and runs its command", async (text, kind, trigger, params) => {
    const executed = await openMenu();
    fireEvent.click(screen.getByText(text));
    expect(entryTexts()).toEqual([]);
    expect(executed).toHaveBeenCalledTimes(1);
    const command = executed.mock.calls[0][0] as Command;
    expect(command).toBeInstanceOf(kind);
    expect([command.trigger, command.params]).toEqual([trigger, params]);
  });

  it("Settings opens the settings dialog and runs no command", async () => {
    const executed = await openMenu();
    fireEvent.click(screen.getByText("Settings"));
    expect(store.ui.settingsDialog.isOpen).toBe(true);
    expect(executed).not.toHaveBeenCalled();
    expect(entryTexts()).toEqual([]);
    store.ui.setSettingsDialog({ isOpen: false });
  });

  it("closes without running anything on a click outside or Escape", async () => {
    const executed = await openMenu();
    fireEvent.pointerDown(document.body);
    fireEvent.mouseDown(document.body);
    await act(settle);
    expect(entryTexts()).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Main menu" }));
    await act(settle);
    fireEvent.keyDown(screen.getByRole("menu"), { key: "Escape" });
    await act(settle);
    expect(entryTexts()).toEqual([]);
    expect(executed).not.toHaveBeenCalled();
  });

  it("moves the highlight with the arrow keys, wrapping at both ends", async () => {
    await openMenu();
    const press = async (key: string) => {
      fireEvent.keyDown(document.activeElement!, { key });
      await act(settle);
      return document.activeElement?.textContent;
    };
    act(() => screen.getByText("Settings").focus());
    expect(await press("ArrowDown")).toBe("New file");
    expect(await press("ArrowDown")).toBe("Open file");
    expect(await press("ArrowUp")).toBe("New file");
    expect(await press("ArrowUp")).toBe("Settings");
    expect(await press("ArrowUp")).toBe("Close file");
  });

  // Every binding hands its command to the executor, whose own test decides: none may be reached.
  it.each(["Enter", " ", "Delete", "Insert", "F2", "F1"])(
    "keeps %j from the keyboard bindings of the columns behind it",
    async (key) => {
      const executed = await openMenu({ withBindings: true });
      act(() => screen.getByText("New file").focus());
      fireEvent.keyDown(document.activeElement!, { key });
      expect(executed).not.toHaveBeenCalled();
      fireEvent.keyDown(document.body, { key });
      expect(executed).toHaveBeenCalledTimes(1);
    },
  );

  it("sets up no floating machinery before its first opening", async () => {
    render(<MainMenu />);
    await act(settle);
    const button = screen.getByRole("button", { name: "Main menu" });
    expect([button.getAttribute("aria-haspopup"), button.getAttribute("aria-expanded")]).toEqual([
      "menu",
      "false",
    ]);
    expect(floatingUi.useFloating).not.toHaveBeenCalled();
    fireEvent.click(button);
    await act(settle);
    expect(floatingUi.useFloating).toHaveBeenCalled();
    expect(entryTexts()).toHaveLength(4);
  });

  // The first opening mounts the machinery; the second is the machinery's own. Both must agree.
  const openings: [string, (button: HTMLElement) => void, string | null][] = [
    [
      "a press of the pointer",
      (button) => {
        fireEvent.pointerDown(button, { pointerType: "mouse" });
        fireEvent.mouseDown(button, { detail: 1 });
        fireEvent.click(button, { detail: 1 });
      },
      null,
    ],
    [
      "Enter or Space (a click with no pointer)",
      (button) => fireEvent.click(button, { detail: 0 }),
      "New file",
    ],
    ["ArrowDown", (button) => fireEvent.keyDown(button, { key: "ArrowDown" }), "New file"],
    ["ArrowUp", (button) => fireEvent.keyDown(button, { key: "ArrowUp" }), "Settings"],
  ];
  it.each(openings)(
    "opened by %s, gives the keyboard to the same entry each time",
    async (_, open, focused) => {
      render(<MainMenu />);
      const button = () => screen.getByRole("button", { name: "Main menu" });
      const focusedEntry = () => {
        const active = document.activeElement;
        if (active === screen.queryByRole("menu")) return null;
        return active?.getAttribute("role") === "menuitem" ? active.textContent : "elsewhere";
      };
      for (const time of ["first", "second"]) {
        act(() => button().focus());
        open(button());
        // The machinery moves the focus into the menu once its entries are in, up to a frame later.
        await waitFor(() => expect([time, focusedEntry()]).toEqual([time, focused]));
        expect([time, entryTexts().length, button().getAttribute("aria-expanded")]).toEqual([
          time,
          4,
          "true",
        ]);
        fireEvent.keyDown(screen.getByRole("menu"), { key: "Escape" });
        await act(settle);
        expect(entryTexts()).toEqual([]);
      }
    },
  );

  it.each(["ArrowDown", "ArrowUp"])("keeps %s on the closed button from the rows' bindings", async (key) => {
    const executed = vi.spyOn(store.commands, "executeCommand").mockImplementation(() => {});
    render(
      <HotkeysProvider>
        <KeyboardBindings />
        <MainMenu />
      </HotkeysProvider>,
    );
    fireEvent.keyDown(screen.getByRole("button", { name: "Main menu" }), { key });
    await act(settle);
    expect(entryTexts()).toHaveLength(4);
    expect(executed).not.toHaveBeenCalled();
    fireEvent.keyDown(document.body, { key });
    expect(executed).toHaveBeenCalledTimes(1);
  });
});
