// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { runInAction } from "mobx";
import { setProgramStore } from "../core/commands/store-context";
import { commandMap, type TriggerName } from "../core/commands/trigger-table";
import { ShortcutLabel } from "../core/views/ShortcutLabel";
import "../core/testing/store";
import { dragRecord } from "../core/testing/tree";
import { bridgeServices, RootStore } from "./root-store";
import { ShortcutsOverlay } from "./ShortcutsOverlay";

const platform = { mac: false };
const store = new RootStore({
  ...bridgeServices,
  get platform() {
    return platform.mac ? "macos" : "linux";
  },
});
setProgramStore(store);

/** A document open, nothing selected, nothing open, the panel shown. */
function reset(): void {
  runInAction(() => {
    store.file.currentFile = "/home/me/lists/home.tvl";
    store.ui.selection.clear();
    store.ui.editingItemId = null;
    store.ui.dragging = null;
    store.ui.printDialog = { isOpen: false };
    store.ui.contextMenu = { isOpen: false, columnId: null, itemId: null, x: 0, y: 0 };
    store.ui.showHelp = true;
  });
}

beforeEach(reset);
afterEach(() => {
  cleanup();
  platform.mac = false;
});

const enter: Record<string, (store: RootStore) => void> = {
  none: () => {},
  selection: ({ ui }) => ui.selection.replace(["a"]),
  edition: ({ ui }) => (ui.editingItemId = "a"),
  drag: ({ ui }) => (ui.dragging = dragRecord("a", "drag")),
  dialog: ({ ui }) => (ui.printDialog = { isOpen: true }),
  contextmenu: ({ ui }) => (ui.contextMenu = { ...ui.contextMenu, isOpen: true }),
};

const descriptions = (names: TriggerName[]) => names.map((name) => commandMap[name].description);
const shownRows = () =>
  [...document.querySelectorAll(".shortcut-row-description")].map((row) => row.textContent);
const title = () => document.querySelector(".shortcuts-overlay-title")!.textContent;
const emptyLine = () => screen.queryByText("No shortcuts available in this context");

describe("the shortcuts overlay", () => {
  const selection: TriggerName[] = [
    "EnterEditWithKeyboard",
    "CreateItemWithKeyboard",
    "CreateChildWithKeyboard",
    "SelectAllWithKeyboard",
    "DeleteWithKeyboard",
    "CopyWithKeyboard",
    "CutWithKeyboard",
    "PasteWithKeyboard",
    "ToggleFinishedWithKeyboard",
    "DuplicateSelectionWithKeyboard",
    "NavigateUpWithKeyboard",
    "NavigateDownWithKeyboard",
    "NavigateLeftWithKeyboard",
    "NavigateRightWithKeyboard",
    "ExtendSelectionUpWithKeyboard",
    "ExtendSelectionDownWithKeyboard",
    "SelectFirstWithKeyboard",
    "SelectLastWithKeyboard",
    "MoveSelectionUpWithKeyboard",
    "MoveSelectionDownWithKeyboard",
    "MoveSelectionFirstWithKeyboard",
    "MoveSelectionLastWithKeyboard",
    "UndoWithKeyboard",
    "RedoWithKeyboard",
    "OpenPrintDialogWithKeyboard",
    "NewFileWithKeyboard",
    "OpenFileWithKeyboard",
  ];
  it.each([
    [
      "none",
      "General Navigation",
      [
        "ToggleHelpWithKeyboard",
        "SelectFirstRowWithKeyboard",
        "SelectFirstRowWithHome",
        "SelectLastRowWithKeyboard",
        "SelectLastRowWithEnd",
        "CreateFirstItemWithKeyboard",
        "CreateFirstItemWithEnter",
      ],
    ],
    ["selection", "Selection Mode", selection],
    [
      "edition",
      "Edit Mode",
      [
        "ChangeTextWithKeyboard",
        "CreateItemFromEditWithKeyboard",
        "CreateChildFromEditWithKeyboard",
        "ExitEditWithKeyboard",
      ],
    ],
    ["drag", "Drag & Drop", ["CancelDragWithEsc"]],
    ["dialog", "Dialog", []],
    ["contextmenu", "Context Menu", []],
  ] as [string, string, TriggerName[]][])(
    "in the context %s lists its keyboard rows",
    (context, name, rows) => {
      runInAction(() => enter[context](store));
      expect(store.ui.context).toBe(context);
      render(<ShortcutsOverlay />);
      expect(title()).toMatch(new RegExp("^Shortcuts - " + name));
      expect(shownRows()).toEqual(descriptions(rows));
      expect(emptyLine() !== null).toBe(rows.length === 0);
    },
  );

  it("draws nothing while the help flag is clear", () => {
    runInAction(() => store.ui.updateShowHelp(false));
    const view = render(<ShortcutsOverlay />);
    expect(view.container.innerHTML).toBe("");
  });

  it("follows the context while shown, also to Dialog when the document closes, and × hides it", () => {
    render(<ShortcutsOverlay />);
    expect(title()).toMatch(/^Shortcuts - General Navigation/);
    act(() => runInAction(() => enter.selection(store)));
    expect(shownRows()).toHaveLength(27);
    act(() => runInAction(() => (store.file.currentFile = null)));
    expect(title()).toMatch(/^Shortcuts - Dialog/);
    expect(emptyLine()).not.toBeNull();
    fireEvent.click(screen.getByText("×"));
    expect(store.ui.showHelp).toBe(false);
    expect(document.querySelector(".shortcuts-overlay")).toBeNull();
  });

  it.each([
    [false, "ctrl+y"],
    [true, "meta+shift+z"],
  ])("draws the keys of the running platform (macOS %s)", (mac, keys) => {
    platform.mac = mac;
    runInAction(() => enter.selection(store));
    render(<ShortcutsOverlay />);
    const redo = screen.getByText(commandMap.RedoWithKeyboard.description).parentElement!;
    const expected = render(<ShortcutLabel shortcut={keys} isMac={mac} />).container.innerHTML;
    expect(redo.lastElementChild!.outerHTML).toBe(expected);
  });
});
