// @vitest-environment jsdom
import { act, cleanup, fireEvent } from "@testing-library/react";
import { idOf, namesOf, type Arrangement } from "../testing/tree";
import { entry, hover, itemMenu, markedRows, openSubmenu, page } from "../testing/context-menu";
import { SUBMENU_DELAY } from "./context-menu-frame";

/** The main popup's entries and separators, each entry with its shortcut. */
function drawnMenu(): string[] {
  const popup = document.querySelector(".context-menu")!;
  return [...popup.children].map((child) => {
    if (child.classList.contains("context-menu-separator")) return "—";
    const label = child.querySelector(".context-menu-label")!.textContent;
    const keys = [...child.querySelectorAll("kbd")].map((cap) => cap.textContent).join("+");
    return keys ? `${label} (${keys})` : label!;
  });
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the item menu", () => {
  it("lists its entries with their keys", () => {
    itemMenu();
    expect(drawnMenu()).toEqual([
      "Rename",
      "—",
      "Create",
      "—",
      "Copy (Ctrl+C)",
      "Cut (Ctrl+X)",
      "Paste (Ctrl+V)",
      "—",
      "Duplicate (Ctrl+D)",
      "—",
      "Move",
      "—",
      "Delete (Del)",
    ]);
  });

  it.each<[string, string | undefined, string, string, Record<string, string> | undefined]>([
    [
      "Rename",
      undefined,
      "EnterEditCommand",
      "EnterEditWithMouse",
      { trigger: "ENTER_SELECTED_ITEM", itemId: "B" },
    ],
    ["Create below", "Create", "CreateItemCommand", "CreateItemWithMenu", { afterItemId: "B" }],
    ["Create child", "Create", "CreateChildCommand", "CreateItemWithColumnMenu", { parentId: "B" }],
    ["Copy", undefined, "CopyCommand", "CopyWithMouse", undefined],
    ["Cut", undefined, "CutCommand", "CutWithMouse", undefined],
    ["Paste", undefined, "PasteCommand", "PasteWithMouse", undefined],
    ["Duplicate", undefined, "DuplicateSelectionCommand", "DuplicateSelectionWithMouse", undefined],
    ["Move to top", "Move", "MoveSelectionFirstCommand", "MoveSelectionFirstWithKeyboard", undefined],
    ["Move up", "Move", "MoveSelectionUpCommand", "MoveSelectionUpWithKeyboard", undefined],
    ["Move down", "Move", "MoveSelectionDownCommand", "MoveSelectionDownWithKeyboard", undefined],
    ["Move to bottom", "Move", "MoveSelectionLastCommand", "MoveSelectionLastWithKeyboard", undefined],
    ["Delete", undefined, "DeleteCommand", "DeleteWithKeyboard", undefined],
  ])("%s runs its command on the press", (label, submenu, command, trigger, params) => {
    const { ran } = itemMenu({ selection: ["B"], path: ["B"] });
    if (submenu !== undefined) openSubmenu(submenu);
    fireEvent.mouseDown(entry(label), { button: 2 });
    const withIds = (value: Record<string, string> | undefined) =>
      value === undefined
        ? undefined
        : Object.fromEntries(
            Object.entries(value).map(([key, id]) => [key, key === "trigger" ? id : idOf(id)]),
          );
    expect(ran).toEqual([{ command, trigger, params: withIds(params) }]);
  });

  it("acts on the selection for Copy but on the pressed row for Rename", async () => {
    const { store, host } = itemMenu({ selection: ["A"], path: ["A"] }, "B");
    fireEvent.mouseDown(entry("Copy"));
    await act(() => Promise.resolve());
    expect(host.clipboard).toBe("- [ ] A");
    fireEvent.mouseDown(entry("Rename"));
    expect([store.ui.editingItemId, namesOf(store.ui.selection)]).toEqual([idOf("B"), ["B"]]);
  });

  it.each<[string, string | undefined, (string | null)[], string[]]>([
    ["Rename", undefined, ["context-selection-mouseposition", "C"], ["C:context-selection"]],
    ["Copy", undefined, ["context-selection", null], ["A:context-selection", "B:context-selection"]],
    ["Create below", "Create", ["context-indicator-after", "C"], ["C:context-indicator-after"]],
    ["Paste", undefined, ["context-indicator-after", "B"], ["B:context-indicator-after"]],
    ["Move up", "Move", ["context-selection", null], ["A:context-selection", "B:context-selection"]],
  ])("hovering %s marks what it acts on, until the pointer leaves", (label, submenu, marked, rows) => {
    const { store } = itemMenu({ selection: ["A", "B"], path: ["A"] }, "C");
    // Before an entry is hovered the selection keeps its look.
    expect(markedRows(store)).toEqual(["A:selected", "B:selected"]);
    if (submenu !== undefined) openSubmenu(submenu);
    fireEvent.mouseEnter(entry(label));
    expect(hover(store)).toEqual(marked);
    expect(markedRows(store)).toEqual(rows);
    fireEvent.mouseLeave(entry(label));
    expect(hover(store)).toEqual([null, null]);
  });

  it.each<[string, string, Arrangement, (string | null)[]]>([
    [
      "an open folder marks its bottom row",
      "F",
      { selection: ["F"], path: ["F"] },
      ["context-indicator-after", "F2"],
    ],
    ["a folder off the path marks nothing", "F", { selection: ["A"], path: ["A"] }, [null, null]],
    ["an open task marks nothing", "E", { selection: ["E"], path: ["E"] }, [null, null]],
  ])("hovering Create child on %s", (_, item, arrangement, marked) => {
    const { store } = itemMenu(arrangement, item);
    openSubmenu("Create");
    fireEvent.mouseEnter(entry("Create child"));
    expect(hover(store)).toEqual(marked);
  });

  it("the submenu entries of Create mark nothing themselves; those of Move mark the selection", () => {
    const { store } = itemMenu();
    fireEvent.mouseEnter(entry("Create"));
    expect(hover(store)).toEqual([null, null]);
    fireEvent.mouseEnter(entry("Move"));
    expect(hover(store)).toEqual(["context-selection", null]);
  });

  it.each<[number, boolean]>([
    [SUBMENU_DELAY - 1, false],
    [SUBMENU_DELAY, true],
  ])("opens a submenu after the pointer rested %i ms on its entry: %s", (wait, opens) => {
    itemMenu();
    fireEvent.mouseEnter(entry("Move"));
    fireEvent.mouseMove(entry("Move"));
    act(() => vi.advanceTimersByTime(wait));
    expect(document.querySelector(".context-submenu") !== null).toBe(opens);
  });

  it("does not open a submenu on a press of its entry", () => {
    itemMenu();
    fireEvent.mouseDown(entry("Move"));
    fireEvent.click(entry("Move"));
    expect(document.querySelector(".context-submenu")).toBeNull();
  });

  it("places submenus outside the main popup", () => {
    itemMenu();
    openSubmenu("Move");
    expect(entry("Move up").closest(".context-menu")).toBeNull();
    expect(entry("Move up").closest("#context-menu-container")).not.toBeNull();
  });
});

describe("the column menu", () => {
  it("lists its entries with their keys", () => {
    page({}, { columnId: "root" });
    expect(drawnMenu()).toEqual(["Create new item", "—", "Print (Ctrl+P)", "—", "Paste (Ctrl+V)"]);
  });

  it.each<[string, string, string, string, unknown]>([
    ["Create new item", "F", "CreateItemCommand", "CreateItemWithMenu", { afterItemId: idOf("F2") }],
    ["Create new item", "E", "CreateChildCommand", "CreateItemWithColumnMenu", { parentId: idOf("E") }],
    ["Print", "F", "OpenPrintDialogCommand", "OpenPrintDialogWithKeyboard", { parentId: idOf("F") }],
    ["Paste", "E", "PasteCommand", "PasteWithMouse", { columnId: idOf("E") }],
  ])("%s in the column of %s runs its command", (label, column, command, trigger, params) => {
    const { ran } = page({ selection: [column], path: [column] }, { columnId: column });
    fireEvent.mouseDown(entry(label));
    expect(ran).toEqual([{ command, trigger, params }]);
  });

  it.each<[string, string, (string | null)[]]>([
    ["Create new item", "F", ["context-indicator-after", "F2"]],
    ["Create new item", "E", ["context-column", null]],
    ["Print", "F", ["context-column", null]],
    ["Paste", "F", ["context-indicator-after", "F2"]],
    ["Paste", "E", ["context-column", null]],
  ])("hovering %s in the column of %s", (label, column, marked) => {
    const { store } = page({ selection: [column], path: [column] }, { columnId: column });
    fireEvent.mouseEnter(entry(label));
    expect(hover(store)).toEqual(marked);
  });

  it("creates the first child of an empty column", () => {
    const { store } = page({ selection: ["E"], path: ["E"] }, { columnId: "E" });
    fireEvent.mouseDown(entry("Create new item"));
    expect(store.pool.getItemsByParentId(idOf("E"))).toHaveLength(1);
  });
});
