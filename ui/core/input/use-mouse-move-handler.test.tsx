// @vitest-environment jsdom
import { cleanup } from "@testing-library/react";
import { runInAction } from "mobx";
import type { RootStore } from "../../shell/root-store";
import type { HoveredKind } from "../state/interaction-state";
import {
  columnPart,
  drawColumns,
  FIRST_ROW_BAND,
  holdModifier,
  LAST_ROW_BAND,
  mouse,
  mousePage,
  placeAt,
  ROW_HEIGHT,
  rowPart,
  type ModifierName,
} from "../testing/mouse";
import { idOf, namesOf, type Arrangement } from "../testing/tree";
import { hotkeysTracker } from "./hotkeys-tracker";
import { MOVE_INTERVAL } from "./use-mouse-move-handler";

// A, B, C, D at the top level; F (F1, F2); G without children.
const tree = { A: {}, B: {}, C: {}, D: {}, F: { F1: {}, F2: {} }, G: {} };

const page = (arrangement: Arrangement = {}) => mousePage(tree, arrangement);

/** A movement handled at once: the throttle's interval has passed before the next one. */
function moveOver(target: Element, init: MouseEventInit) {
  mouse("mousemove", target, init);
  vi.advanceTimersByTime(MOVE_INTERVAL);
}

const hover = (store: RootStore) => [
  store.ui.hoveredItemId === null ? null : namesOf([store.ui.hoveredItemId])[0],
  store.ui.hoveredKind,
];

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  hotkeysTracker.forget();
  vi.useRealTimers();
});

describe("starting a drag", () => {
  function pressed(arrangement: Arrangement, row: string, modifiers: ModifierName[] = []) {
    const store = page(arrangement);
    for (const modifier of modifiers) holdModifier(modifier);
    const body = rowPart(row, "item");
    const { left, top } = body.getBoundingClientRect();
    mouse("mousedown", body, { clientX: left + 20, clientY: top + 20 });
    for (const modifier of modifiers) holdModifier(modifier, false);
    const moveBy = (dx: number, dy: number) =>
      moveOver(body, { clientX: left + 20 + dx, clientY: top + 20 + dy });
    return { store, moveBy };
  }

  it.each<[string, number, number, boolean]>([
    ["10 px in a straight line", 10, 0, false],
    ["10 px straight down", 0, -10, false],
    ["8 px right and 7 px down", 8, 7, true],
    ["11 px left", -11, 0, true],
  ])("a movement of %s from the press", (_, dx, dy, drags) => {
    const { store, moveBy } = pressed({}, "B");
    moveBy(dx, dy);
    expect([store.ui.dragging?.status, store.ui.context]).toEqual(
      drags ? ["drag", "drag"] : ["start", "selection"],
    );
  });

  it.each<[string, Arrangement, string, ModifierName[], string[]]>([
    [
      "a plain press on a row of a multi-selection drags the whole selection",
      { selection: ["A", "B", "C"], path: ["A"] },
      "B",
      [],
      ["A", "B", "C"],
    ],
    [
      "a plain press on an unselected row drags it alone",
      { selection: ["A", "B"], path: ["A"] },
      "D",
      [],
      ["D"],
    ],
    [
      "a control-press drags the selection of before the press",
      { selection: ["A"], path: ["A"] },
      "C",
      ["ctrl"],
      ["A"],
    ],
    [
      "a shift-press drags the selection of before the press",
      { selection: ["A"], path: ["A"] },
      "C",
      ["shift"],
      ["A"],
    ],
    ["a control-press with nothing selected drags the pressed row", {}, "C", ["ctrl"], ["C"]],
  ])("%s", (_, arrangement, row, modifiers, dragged) => {
    const { store, moveBy } = pressed(arrangement, row, modifiers);
    moveBy(20, 20);
    expect([store.ui.context, namesOf(store.ui.selection)]).toEqual(["drag", dragged]);
  });

  it("collects the dragged item's ancestors", () => {
    const store = page({ selection: ["F"], path: ["F"] });
    drawColumns(store);
    const body = rowPart("F1", "item");
    mouse("mousedown", body);
    moveOver(body, { clientX: 500, clientY: 300 });
    expect(store.ui.draggingParents.slice()).toEqual([idOf("F"), "root"]);
  });

  it("leaves the selection alone when released before moving far enough", () => {
    const { store, moveBy } = pressed({ selection: ["A", "B", "C"], path: ["A"] }, "B");
    moveBy(5, 5);
    mouse("mouseup", rowPart("B", "item"));
    expect([store.ui.dragging, namesOf(store.ui.selection)]).toEqual([null, ["B"]]);
  });

  it("never starts from a press made while editing", () => {
    const { store, moveBy } = pressed({ selection: ["A"], path: ["A"], editing: "A" }, "C");
    moveBy(50, 50);
    expect([store.ui.dragging, store.ui.context]).toEqual([null, "edition"]);
  });

  it("does not start while the context menu is open", () => {
    const { store, moveBy } = pressed({}, "B");
    runInAction(() =>
      store.ui.updateContextMenu({ isOpen: true, columnId: "root", itemId: null, x: 0, y: 0 }),
    );
    moveBy(50, 50);
    expect(store.ui.dragging?.status).toBe("start");
  });
});

describe("the hover target", () => {
  // Over a row with no bands, 40 px high: before under 10, after over 30, in between both included.
  it.each<[number, HoveredKind]>([
    [0, "before"],
    [9.9, "before"],
    [10, "in"],
    [20, "in"],
    [30, "in"],
    [30.1, "after"],
    [39, "after"],
  ])("at %s px into a middle row is %s", (offset, kind) => {
    const store = page();
    const row = rowPart("B", "item-container");
    moveOver(row, { clientY: row.getBoundingClientRect().top + offset });
    expect(hover(store)).toEqual(["B", kind]);
  });

  // The first row has a 12 px band above, the last one a 60 px band below.
  it.each<[string, string, number, HoveredKind]>([
    ["the first row's band above", "A", 11, "before"],
    ["the first row's upper quarter", "A", FIRST_ROW_BAND + 9, "before"],
    ["the first row's middle", "A", FIRST_ROW_BAND + 10, "in"],
    ["the last row's middle", "G", ROW_HEIGHT * 0.75, "in"],
    ["the last row's lower quarter", "G", ROW_HEIGHT * 0.75 + 1, "after"],
    ["the last row's band below", "G", ROW_HEIGHT + LAST_ROW_BAND - 1, "after"],
  ])("over %s", (_, name, offset, kind) => {
    const store = page();
    const row = rowPart(name, "item-container");
    moveOver(rowPart(name, "editor"), { clientY: row.getBoundingClientRect().top + offset });
    expect(hover(store)).toEqual([name, kind]);
  });

  it.each<[string, number, (string | null)[]]>([
    ["in the header zone", 54, ["A", "before"]],
    ["at the header zone's edge", 55, [null, null]],
    ["below the rows", 56, ["G", "after"]],
  ])("over a column %s", (_, offset, expected) => {
    const store = page();
    moveOver(columnPart("root", "column-header"), { clientY: offset });
    expect(hover(store)).toEqual(expected);
  });

  it("over an empty column is nothing", () => {
    const store = page({ selection: ["G"], path: ["G"] });
    drawColumns(store);
    moveOver(columnPart(idOf("G"), "column"), { clientY: 20 });
    expect(hover(store)).toEqual([null, null]);
  });

  it("over a column that is not shown any more is nothing", () => {
    const store = page({ selection: ["F"], path: ["F"] });
    drawColumns(store);
    runInAction(() => store.ui.path.clear());
    moveOver(columnPart(idOf("F"), "column"), { clientY: 20 });
    expect(hover(store)).toEqual([null, null]);
  });

  it("clears the hover outside every column, in any context", () => {
    const store = page({ selection: ["A"], path: ["A"], editing: "A" });
    moveOver(rowPart("B", "item-container"), {
      clientY: rowPart("B", "item-container").getBoundingClientRect().top,
    });
    expect(hover(store)).toEqual(["B", "before"]);
    moveOver(document.body, { clientY: 5 });
    expect(hover(store)).toEqual([null, null]);
  });

  it("reads the bands from the row's style", () => {
    const store = page();
    const row = rowPart("C", "item-container");
    row.style.paddingTop = "8px";
    row.style.paddingBottom = "8px";
    placeAt(row, { left: 0, top: 300, width: 350, height: 56 });
    // Content 40 px from 308 to 348: in from 318 to 338.
    const at = (y: number) => {
      moveOver(row, { clientY: y });
      return store.ui.hoveredKind;
    };
    expect([at(317.9), at(318), at(338), at(338.1)]).toEqual(["before", "in", "in", "after"]);
  });
});

describe("movements", () => {
  it("keep the pointer position", () => {
    const store = page();
    moveOver(document.body, { clientX: 12, clientY: 34 });
    expect(store.ui.mousePosition).toEqual({ clientX: 12, clientY: 34, pageX: 12, pageY: 34 });
  });

  it("are handled at most once per interval, the last of a burst always", () => {
    const store = page();
    const row = (name: string) => rowPart(name, "item-container");
    const setSpy = vi.spyOn(store.ui, "setMousePosition");
    mouse("mousemove", row("A"), { clientX: 1 });
    vi.advanceTimersByTime(4);
    mouse("mousemove", row("B"), { clientX: 2 });
    vi.advanceTimersByTime(4);
    mouse("mousemove", row("C"), { clientX: 3 });
    expect(setSpy.mock.calls.map(([position]) => position.clientX)).toEqual([1]);
    expect(hover(store)[0]).toBe("A");
    vi.advanceTimersByTime(MOVE_INTERVAL - 8);
    expect(setSpy.mock.calls.map(([position]) => position.clientX)).toEqual([1, 3]);
    expect(hover(store)[0]).toBe("C");
  });

  it("over a row's text during a drag find the row", () => {
    const store = page({ selection: ["A"], path: ["A"] });
    mouse("mousedown", rowPart("A", "item"));
    moveOver(rowPart("D", "editor"), {
      clientX: 200,
      clientY: rowPart("D", "item-container").getBoundingClientRect().top + ROW_HEIGHT / 2,
    });
    expect([store.ui.context, ...hover(store)]).toEqual(["drag", "D", "in"]);
  });
});
