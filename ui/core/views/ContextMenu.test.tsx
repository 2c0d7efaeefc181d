// @vitest-environment jsdom
import { computePosition, type Platform, type Rect } from "@floating-ui/react";
import { act, cleanup, fireEvent } from "@testing-library/react";
import { runInAction } from "mobx";
import { setHostTransport } from "../../host/bridge";
import type { Command } from "../commands/command";
import { SaveCurrentFileCommand } from "../../documents/save-current-file";
import type { RootStore } from "../../shell/root-store";
import { onUiEvent } from "../commands/ui-events";
import { installMouseHandlers } from "../testing/mouse";
import { renderWithStore } from "../testing/render";
import { createStore } from "../testing/store";
import { arrange, buildTree, idOf, namesOf, type Arrangement } from "../testing/tree";
import { ContextMenu } from "./ContextMenu";
import { MENU_WIDTH, popupPlacement, submenuPlacement, SUBMENU_DELAY } from "./context-menu-frame";

// A, B, C at the top level; F (F1, F2); E without children.
const tree = { A: {}, B: {}, C: {}, F: { F1: {}, F2: {} }, E: {} };

interface Ran {
  readonly command: string;
  readonly trigger: string;
  readonly params: unknown;
}

/** The host as the menu's commands reach it: a clipboard, and a window that refuses the focus. */
function fakeHost() {
  const host = { clipboard: "- [ ] Pasted", calls: [] as string[] };
  setHostTransport({
    platform: "linux",
    invoke: async (name, args = {}) => {
      host.calls.push(name);
      if (name === "plugin:clipboard-manager|read_text") return host.clipboard;
      if (name === "plugin:clipboard-manager|write_text") host.clipboard = String(args.text);
      if (name === "plugin:window|set_focus") throw new Error("the window no longer exists");
      return null;
    },
    listen: async () => () => undefined,
  });
  onTestFinished(() => setHostTransport(undefined));
  return host;
}

function page(arrangement: Arrangement, menu: { columnId: string; itemId?: string }) {
  const host = fakeHost();
  const store = createStore();
  buildTree(store, tree);
  arrange(store, arrangement);
  const ran: Ran[] = [];
  const execute = store.commands.executeCommand.bind(store.commands);
  vi.spyOn(store.commands, "executeCommand").mockImplementation((command: Command) => {
    // The automatic save after each commit is no entry's doing.
    if (!(command instanceof SaveCurrentFileCommand)) {
      ran.push({ command: command.constructor.name, trigger: command.trigger.name, params: command.params });
    }
    execute(command);
  });
  document.body.innerHTML = '<div id="context-menu-container"></div>';
  renderWithStore(store, <ContextMenu />);
  const open = (at = { x: 100, y: 100 }) =>
    act(() =>
      runInAction(() =>
        store.ui.updateContextMenu({
          isOpen: true,
          columnId: menu.columnId === "root" ? "root" : idOf(menu.columnId),
          itemId: menu.itemId === undefined ? null : idOf(menu.itemId),
          ...at,
        }),
      ),
    );
  open();
  return { store, ran, open, host };
}

const itemMenu = (arrangement: Arrangement = { selection: ["A"], path: ["A"] }, item = "B") =>
  page(arrangement, { columnId: "root", itemId: item });

const pressEscape = () => fireEvent.keyDown(document.querySelector(".context-menu")!, { key: "Escape" });
const pressOutside = () => fireEvent.pointerDown(document.body);

function entry(label: string): HTMLElement {
  const found = [...document.querySelectorAll<HTMLElement>(".context-menu-entry")].find(
    (element) => element.querySelector(".context-menu-label")?.textContent === label,
  );
  if (found === undefined) throw new Error("no entry " + label);
  return found;
}

/** Rests the pointer on a submenu's entry until the submenu opens. */
function openSubmenu(label: string) {
  fireEvent.mouseEnter(entry(label));
  fireEvent.mouseMove(entry(label));
  act(() => vi.advanceTimersByTime(SUBMENU_DELAY));
}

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

const hover = (store: RootStore) => [
  store.ui.contextHoverType,
  store.ui.contextHoverTargetItemId === null ? null : namesOf([store.ui.contextHoverTargetItemId])[0],
];

/** Rows shown with a context mark, and the mark. */
function markedRows(store: RootStore): string[] {
  return store.columns.allColumns.flatMap((column) =>
    column.columnItems.filter((row) => row.state !== "none").map((row) => `${row.item.text}:${row.state}`),
  );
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

describe("opening and closing", () => {
  it("asks the host for the window's focus once open, unbothered by a refusal, and draws nothing closed", async () => {
    const failures = vi.spyOn(console, "error");
    const { host, store } = itemMenu();
    await act(() => Promise.resolve());
    expect([host.calls.filter((name) => name.startsWith("plugin:window")), failures.mock.calls]).toEqual([
      ["plugin:window|set_focus"],
      [],
    ]);
    act(() => runInAction(() => store.ui.closeContextMenu()));
    expect(document.querySelector(".context-menu")).toBeNull();
  });

  it("closes on the click that completes a left press on an entry, clearing the mark", () => {
    const { store, ran } = itemMenu();
    fireEvent.mouseEnter(entry("Copy"));
    fireEvent.mouseDown(entry("Copy"));
    expect(store.ui.contextMenu.isOpen).toBe(true);
    fireEvent.click(entry("Copy"));
    expect([store.ui.contextMenu.isOpen, ...hover(store), ran.length]).toEqual([false, null, null, 1]);
  });

  it("stays open after a right press on an entry, or a press released beside it", () => {
    const { store, ran } = itemMenu();
    fireEvent.mouseDown(entry("Copy"), { button: 2 });
    fireEvent.mouseDown(entry("Cut"));
    fireEvent.mouseUp(document.body);
    expect([store.ui.contextMenu.isOpen, ran.map((run) => run.command)]).toEqual([
      true,
      ["CopyCommand", "CutCommand"],
    ]);
  });

  it("closes at once on a left press on a submenu entry, and the next opening shows no mark", () => {
    const { store, open } = itemMenu({ selection: ["B"], path: ["B"] });
    openSubmenu("Move");
    fireEvent.mouseEnter(entry("Move up"));
    fireEvent.mouseDown(entry("Move up"));
    expect([store.ui.contextMenu.isOpen, ...hover(store)]).toEqual([false, null, null]);
    open();
    expect([document.querySelector(".context-submenu"), markedRows(store)]).toEqual([null, ["B:selected"]]);
  });

  it("closes as usual when a submenu entry's command finds nothing to do, which it reports", () => {
    const { store } = itemMenu({ selection: ["A"], path: ["A"] });
    const errors: string[] = [];
    const onError = (event: ErrorEvent) => {
      errors.push(String(event.error));
      event.preventDefault();
    };
    window.addEventListener("error", onError);
    onTestFinished(() => window.removeEventListener("error", onError));
    openSubmenu("Move");
    fireEvent.mouseDown(entry("Move up"));
    expect([store.ui.contextMenu.isOpen, errors]).toEqual([
      false,
      ["Error: No operations to commit, trigger: MoveSelectionUpWithKeyboard"],
    ]);
  });

  it("Rename leaves the pressed row in editing when its editor takes the focus from the menu", async () => {
    const { store } = itemMenu({ selection: ["A"], path: ["A"] }, "B");
    installMouseHandlers(store);
    const editor = document.createElement("div");
    editor.tabIndex = 0;
    document.body.append(editor);
    onTestFinished(onUiEvent("startEditing", () => editor.focus()));
    act(() => entry("Rename").focus());
    fireEvent.mouseDown(entry("Rename"));
    await act(() => Promise.resolve());
    expect([store.ui.contextMenu.isOpen, store.ui.context, store.ui.editingItemId]).toEqual([
      false,
      "edition",
      idOf("B"),
    ]);
    expect(document.activeElement).toBe(editor);
  });

  it("keeps the press on an entry from the window's handlers", () => {
    itemMenu();
    const windowPress = vi.fn();
    window.addEventListener("mousedown", windowPress);
    onTestFinished(() => window.removeEventListener("mousedown", windowPress));
    fireEvent.mouseDown(entry("Copy"));
    expect(windowPress).not.toHaveBeenCalled();
  });

  it.each<[string, () => void]>([
    ["Escape", pressEscape],
    ["a press outside it", pressOutside],
  ])("closes on %s and clears the mark", (_, close) => {
    const { store } = itemMenu();
    fireEvent.mouseEnter(entry("Copy"));
    act(close);
    expect([store.ui.contextMenu.isOpen, ...hover(store)]).toEqual([false, null, null]);
  });

  // The opener hands the edited row's text in and the menu takes the focus; the row takes it back
  // without placing the caret anew.
  it.each<[string, Arrangement, () => void, string[]]>([
    ["Escape, with B edited", { selection: ["B"], path: ["B"], editing: "B" }, pressEscape, ["B"]],
    [
      "a press outside it, with B edited",
      { selection: ["B"], path: ["B"], editing: "B" },
      pressOutside,
      ["B"],
    ],
    ["Escape, with nothing edited", { selection: ["B"], path: ["B"] }, pressEscape, []],
  ])("closed by %s, hands the focus back to the edited row", (_, arrangement, close, started) => {
    const { store } = itemMenu(arrangement, "C");
    const events: string[] = [];
    onTestFinished(
      onUiEvent("startEditing", (event) => events.push(`${namesOf([event.itemId])} ${event.trigger}`)),
    );
    act(close);
    expect(store.ui.contextMenu.isOpen).toBe(false);
    expect(events).toEqual(started.map((name) => `${name} CHANGE_ITEM_CARET`));
  });

  it("clears the mark when it is closed from outside", () => {
    const { store } = itemMenu();
    fireEvent.mouseEnter(entry("Copy"));
    act(() => runInAction(() => store.ui.closeContextMenu()));
    expect(hover(store)).toEqual([null, null]);
  });

  it("runs the highlighted entry on Enter, which no keyboard binding sees", () => {
    const { store, ran } = itemMenu();
    const documentKey = vi.fn();
    document.addEventListener("keydown", documentKey);
    onTestFinished(() => document.removeEventListener("keydown", documentKey));
    const popup = document.querySelector(".context-menu")!;
    // Down from no highlight to Rename, then up, wrapping round to Delete.
    fireEvent.keyDown(popup, { key: "ArrowDown" });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowUp" });
    expect(document.activeElement).toBe(entry("Delete"));
    fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    expect([ran.map((run) => run.command), store.ui.contextMenu.isOpen]).toEqual([["DeleteCommand"], false]);
    expect(documentKey.mock.calls.filter(([event]) => event.key === "Enter")).toHaveLength(0);
  });

  it.each([
    ["the popup", () => document.querySelector(".context-menu")!],
    ["a submenu's entry", () => entry("Move")],
  ])("keeps Enter and Space on %s from the keyboard bindings", (_, target) => {
    const { ran } = itemMenu();
    const documentKey = vi.fn();
    document.addEventListener("keydown", documentKey);
    onTestFinished(() => document.removeEventListener("keydown", documentKey));
    fireEvent.keyDown(target(), { key: "Enter" });
    fireEvent.keyDown(target(), { key: " " });
    fireEvent.keyDown(target(), { key: "Delete" });
    expect(documentKey.mock.calls.map(([event]) => event.key)).toEqual(["Delete"]);
    expect(ran).toEqual([]);
  });
});

describe("placement", () => {
  const viewport = { x: 0, y: 0, width: 1000, height: 800 };

  function place(
    options: typeof popupPlacement,
    reference: Rect,
    floating: { width: number; height: number },
  ) {
    // A window 1000 by 800 px with nothing scrolled or scaled.
    const platform: Platform = {
      getElementRects: async () => ({ reference, floating: { x: 0, y: 0, ...floating } }),
      getClippingRect: async () => viewport,
      getDimensions: async () => floating,
      isRTL: async () => false,
      isElement: async () => false,
      getDocumentElement: async () => document.documentElement,
      getOffsetParent: async () => window,
      convertOffsetParentRelativeRectToViewportRelativeRect: async ({ rect }) => rect,
      getClientRects: () => [],
      getScale: async () => ({ x: 1, y: 1 }),
    };
    return computePosition({} as Element, {} as HTMLElement, { ...options, platform });
  }

  const pointerAnchor = (x: number, y: number): Rect => ({ x: x + MENU_WIDTH / 2, y, width: 0, height: 0 });

  it.each<[string, number, number, { x: number; y: number }]>([
    ["with room below, its left edge at the pointer and its top 7 px above it", 100, 100, { x: 100, y: 93 }],
    [
      "near the lower right corner, above the pointer and shifted left, 5 px inside",
      990,
      790,
      { x: 745, y: 497 },
    ],
  ])("opens %s", async (_, x, y, expected) => {
    const { x: left, y: top } = await place(popupPlacement, pointerAnchor(x, y), {
      width: MENU_WIDTH,
      height: 300,
    });
    expect({ x: left, y: top }).toEqual(expected);
  });

  it.each<[string, number, { x: number; y: number }]>([
    ["to the right of its entry, 8 px away and 4 px higher", 100, { x: 348, y: 196 }],
    ["to the left when there is no room on the right", 700, { x: 492, y: 196 }],
  ])("places a submenu %s", async (_, left, expected) => {
    const entryBox = { x: left, y: 200, width: 240, height: 32 };
    const { x, y } = await place(submenuPlacement, entryBox, { width: 200, height: 150 });
    expect({ x, y }).toEqual(expected);
  });
});
