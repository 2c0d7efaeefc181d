// @vitest-environment jsdom
import { computePosition, type Platform, type Rect } from "@floating-ui/react";
import { act, cleanup, fireEvent } from "@testing-library/react";
import { runInAction } from "mobx";
import { onUiEvent } from "../commands/ui-events";
import { installMouseHandlers } from "../testing/mouse";
import { idOf, namesOf, type Arrangement } from "../testing/tree";
import { entry, hover, itemMenu, markedRows, openSubmenu } from "../testing/context-menu";
import { MENU_WIDTH, popupPlacement, submenuPlacement } from "./context-menu-frame";

const pressEscape = () => fireEvent.keyDown(document.querySelector(".context-menu")!, { key: "Escape" });
const pressOutside = () => fireEvent.pointerDown(document.body);

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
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
