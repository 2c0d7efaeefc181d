// @vitest-environment jsdom
import { cleanup } from "@testing-library/react";
import { runInAction } from "mobx";
import { onUiEvent, type UiEvents } from "../commands/ui-events";
import type { HoveredKind } from "../state/interaction-state";
import { holdModifier, mouse, mousePage, rowPart } from "../testing/mouse";
import { childNames, idOf, namesOf, type Arrangement } from "../testing/tree";
import { hotkeysTracker } from "./hotkeys-tracker";
import { DUPLICATE_POLL_INTERVAL } from "./use-duplicate-modifier-poll";
import { DOUBLE_CLICK_INTERVAL } from "./use-mouse-up-handler";
import { MOVE_INTERVAL } from "./use-mouse-move-handler";

// A, B, C, D, F (F1, F2 (F2a)), T; siblings keyed a0, a1, …
const tree = { A: {}, B: {}, C: {}, D: {}, F: { F1: {}, F2: { F2a: {} } }, T: {} };

const page = (arrangement: Arrangement = {}) => mousePage(tree, arrangement);

/** Presses a row's body and moves far enough to drag. */
function dragFrom(name: string) {
  const body = rowPart(name, "item");
  const { left, top } = body.getBoundingClientRect();
  mouse("mousedown", body, { clientX: left + 5, clientY: top + 5 });
  mouse("mousemove", body, { clientX: left + 25, clientY: top + 25 });
  vi.advanceTimersByTime(MOVE_INTERVAL);
}

/** Moves the pointer onto a row where a drop goes before it, into it or after it. */
function hoverOnto(name: string, kind: HoveredKind): HTMLElement {
  const row = rowPart(name, "item-container");
  const body = rowPart(name, "item").getBoundingClientRect();
  const offset = { before: 2, in: body.height / 2, after: body.height - 2 }[kind];
  mouse("mousemove", row, { clientX: body.left + 10, clientY: body.top + offset });
  vi.advanceTimersByTime(MOVE_INTERVAL);
  return row;
}

function dragAndDrop(name: string, onto: string, kind: HoveredKind) {
  dragFrom(name);
  mouse("mouseup", hoverOnto(onto, kind));
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  hotkeysTracker.forget();
  vi.useRealTimers();
});

describe("dropping", () => {
  it("moves the dragged rows, ends the drag and keeps them selected", () => {
    const store = page();
    dragAndDrop("A", "D", "after");
    expect(childNames(store, "root")).toEqual(["B", "C", "D", "A", "F", "T"]);
    expect([store.ui.dragging, store.ui.context, namesOf(store.ui.selection)]).toEqual([
      null,
      "selection",
      ["A"],
    ]);
    expect(store.transactions.undoStack).toHaveLength(1);
  });

  it("copies when the duplicate modifier is held at the release", () => {
    const store = page();
    dragFrom("A");
    holdModifier("ctrl");
    mouse("mouseup", hoverOnto("F", "in"));
    expect(childNames(store, "root")).toEqual(["A", "B", "C", "D", "F", "T"]);
    expect(childNames(store, "F")).toEqual(["F1", "F2", "A"]);
    expect([store.ui.dragging, namesOf(store.ui.selection)]).toEqual([null, ["A"]]);
  });

  it("moves when the modifier was let go before the release, whatever the copy sign showed", () => {
    const store = page();
    dragFrom("A");
    holdModifier("ctrl");
    vi.advanceTimersByTime(DUPLICATE_POLL_INTERVAL);
    expect(store.ui.dragging?.isCopy).toBe(true);
    const row = hoverOnto("T", "after");
    holdModifier("ctrl", false);
    mouse("mouseup", row);
    expect(childNames(store, "root")).toEqual(["B", "C", "D", "F", "T", "A"]);
    expect(store.pool.items).toHaveLength(9);
  });

  it.each<[string, Arrangement, string, string, HoveredKind]>([
    ["on a dragged row", {}, "A", "A", "in"],
    ["on a row of another dragged row's subtree", { selection: ["F"], path: ["F"] }, "F", "F1", "after"],
    ["into the dragged row's parent", { selection: ["F1"], path: ["F", "F1"] }, "F1", "F", "in"],
    ["into a further ancestor", { selection: ["F2a"], path: ["F", "F2", "F2a"] }, "F2a", "F", "in"],
  ])("is refused %s: nothing changes and the drag ends", (_, arrangement, dragged, onto, kind) => {
    const store = page(arrangement);
    const before = store.pool.poolToJSON();
    dragAndDrop(dragged, onto, kind);
    expect(store.pool.poolToJSON()).toBe(before);
    expect([store.ui.dragging, store.transactions.undoStack.length]).toEqual([null, 0]);
  });

  it("after an ancestor makes the dragged row its sibling just below it", () => {
    const store = page({ selection: ["F1"], path: ["F", "F1"] });
    dragAndDrop("F1", "F", "after");
    expect(childNames(store, "root")).toEqual(["A", "B", "C", "D", "F", "F1", "T"]);
  });

  it("does nothing after a press that never moved far enough, and clears the press", () => {
    const store = page();
    const body = rowPart("B", "item");
    const { left, top } = body.getBoundingClientRect();
    // From near B's lower edge 10 px onto the top of C, where a drag could drop.
    mouse("mousedown", body, { clientX: left, clientY: top + 38 });
    mouse("mousemove", rowPart("C", "item-container"), { clientX: left + 6, clientY: top + 46 });
    expect([store.ui.hoveredItemId, store.ui.hoveredKind]).toEqual([idOf("C"), "before"]);
    mouse("mouseup", rowPart("C", "item"));
    expect(childNames(store, "root")).toEqual(["A", "B", "C", "D", "F", "T"]);
    expect([store.ui.dragging, store.transactions.undoStack.length]).toEqual([null, 0]);
  });

  it("cuts the open path at the moved row, so no column of its subtree stays open", () => {
    // The path runs past the selected F2; a control-press on F1 drags F2, the selection of before.
    const store = page({ selection: ["F2"], path: ["F", "F2", "F2a"] });
    holdModifier("ctrl");
    dragFrom("F1");
    holdModifier("ctrl", false);
    mouse("mouseup", hoverOnto("T", "after"));
    expect(childNames(store, "root")).toEqual(["A", "B", "C", "D", "F", "T", "F2"]);
    expect(namesOf(store.ui.path)).toEqual(["F"]);
  });

  it("drops between neighbours that share a key, and ends the drag", () => {
    const store = page();
    store.transactions.transaction(
      () => store.pool.getItemById(idOf("C"))!.updateField("position", "a1"),
      store.triggers.CreateItemWithKeyboard,
    );
    dragAndDrop("A", "C", "before");
    expect(childNames(store, "root")).toEqual(["B", "A", "C", "D", "F", "T"]);
    expect([store.ui.dragging, store.transactions.transactionType]).toEqual([null, "none"]);
  });
});

describe("the copy sign", () => {
  it("follows the duplicate modifier every 50 ms while the drag runs, and stops with it", () => {
    const store = page();
    const body = rowPart("A", "item");
    mouse("mousedown", body);
    mouse("mousemove", body, { clientX: 100, clientY: 200 });
    holdModifier("ctrl");
    vi.advanceTimersByTime(DUPLICATE_POLL_INTERVAL - 1);
    expect(store.ui.dragging?.isCopy).toBe(false);
    vi.advanceTimersByTime(1);
    expect(store.ui.dragging?.isCopy).toBe(true);
    holdModifier("ctrl", false);
    vi.advanceTimersByTime(DUPLICATE_POLL_INTERVAL);
    expect([store.ui.dragging?.isCopy, store.ui.dragging?.status]).toEqual([false, "drag"]);
    mouse("mouseup", document.body);
    vi.advanceTimersByTime(DUPLICATE_POLL_INTERVAL * 4);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("is not shown for a press that has not become a drag", () => {
    const store = page();
    mouse("mousedown", rowPart("A", "item"));
    holdModifier("ctrl");
    vi.advanceTimersByTime(DUPLICATE_POLL_INTERVAL * 2);
    expect(store.ui.dragging).toMatchObject({ status: "start", isCopy: false });
  });
});

describe("double clicks", () => {
  function clickPage() {
    const store = page();
    const started: UiEvents["startEditing"][] = [];
    onTestFinished(onUiEvent("startEditing", (event) => started.push(event)));
    const clickAt = (target: Element, atMs: number) => {
      vi.setSystemTime(atMs);
      mouse("mousedown", target);
      mouse("mouseup", target);
    };
    return { store, started, clickAt };
  }

  it.each<[number, boolean]>([
    [DOUBLE_CLICK_INTERVAL - 1, true],
    [DOUBLE_CLICK_INTERVAL, false],
  ])("two releases on one row %i ms apart edit it: %s", (gap, edits) => {
    const { store, started, clickAt } = clickPage();
    clickAt(rowPart("B", "editor"), 10_000);
    clickAt(rowPart("B", "editor"), 10_000 + gap);
    expect(started).toEqual(edits ? [{ itemId: idOf("B"), trigger: "DOUBLE_CLICK" }] : []);
    expect(store.ui.editingItemId).toBe(edits ? idOf("B") : null);
  });

  it("start a new pair after a double click", () => {
    const { store, started, clickAt } = clickPage();
    const row = rowPart("B", "item");
    clickAt(row, 10_000);
    clickAt(row, 10_100);
    runInAction(() => store.ui.setEditingItemId(null));
    clickAt(row, 10_200);
    expect(started).toHaveLength(1);
    clickAt(row, 10_300);
    expect(started).toHaveLength(2);
  });

  it("ignore releases beside every row, but not on another row", () => {
    const { store, started, clickAt } = clickPage();
    clickAt(rowPart("B", "item"), 10_000);
    vi.setSystemTime(10_050);
    mouse("mouseup", document.body);
    clickAt(rowPart("B", "item"), 10_100);
    expect(started).toHaveLength(1);
    runInAction(() => store.ui.setEditingItemId(null));
    clickAt(rowPart("C", "item"), 10_200);
    clickAt(rowPart("B", "item"), 10_250);
    expect(started).toHaveLength(1);
  });

  it("count releases on a task's check box, which lies inside the row", () => {
    const { started, clickAt } = clickPage();
    clickAt(rowPart("C", "item-checkbox"), 10_000);
    clickAt(rowPart("C", "item-checkbox"), 10_200);
    expect(started).toEqual([{ itemId: idOf("C"), trigger: "DOUBLE_CLICK" }]);
  });
});
