// @vitest-environment jsdom
import { act, fireEvent } from "@testing-library/react";
import { runInAction } from "mobx";
import { renderWithStore } from "../testing/render";
import { FakeResizeObserver } from "../testing/resize-observer";
import { createStore } from "../testing/store";
import { arrange, buildTree, idOf, pressedRow, type Arrangement } from "../testing/tree";
import { ColumnsContainer } from "./ColumnsContainer";
import { connectorEnds, connectorPairs, connectorPath, gradientLine } from "./connector-geometry";

const box = (left: number, top: number, width: number, height: number) => ({
  left,
  top,
  width,
  height,
  right: left + width,
});

describe("connector geometry", () => {
  it("runs from the start row's right edge, 1 px in, to the end row's left edge, both at mid-height", () => {
    const ends = connectorEnds(box(40, 130, 300, 36), box(390, 210, 300, 40), box(10, 30, 1400, 800));
    expect(ends).toEqual({ startX: 329, startY: 118, endX: 380, endY: 200 });
  });

  it("is a cubic curve that turns halfway across", () => {
    const path = connectorPath({ startX: 329, startY: 118, endX: 380, endY: 200 });
    const [move, curve] = path.split("C").map((part) => part.replace("M", "").trim());
    expect(move.split(" ").map(Number)).toEqual([329, 118]);
    expect(curve.split(", ").map((point) => point.split(" ").map(Number))).toEqual([
      [354.5, 118],
      [354.5, 200],
      [380, 200],
    ]);
  });

  it.each([
    ["rows far apart", 200, { x1: 329, y1: 118, x2: 380, y2: 200 }],
    ["level rows", 122.9, { x1: 329, y1: 118, x2: 380, y2: 128 }],
    ["rows 5 px apart", 123, { x1: 329, y1: 118, x2: 380, y2: 123 }],
  ])("runs the gradient along the curve, or down from its start for level rows: %s", (_case, endY, line) => {
    expect(gradientLine({ startX: 329, startY: 118, endX: 380, endY })).toEqual(line);
  });

  it.each<[string, string[], string[], [string, string, boolean][]]>([
    ["a path of one item", ["a"], ["a"], []],
    [
      "a path into the anchor",
      ["a", "b", "c"],
      ["c", "x"],
      [
        ["a", "b", false],
        ["b", "c", true],
      ],
    ],
    [
      "an anchor inside the path",
      ["a", "b", "c"],
      ["b"],
      [
        ["a", "b", true],
        ["b", "c", false],
      ],
    ],
    ["no selection", ["a", "b"], [], [["a", "b", false]]],
  ])("pairs neighbours on %s", (_case, path, selection, pairs) => {
    expect(connectorPairs(path, selection).map((p) => [p.startId, p.endId, p.isLastConnector])).toEqual(
      pairs,
    );
  });
});

// A (A1 (A1a)), B
const tree = { A: { A1: { A1a: {} } }, B: {} };
const rowBoxes: Record<string, ReturnType<typeof box>> = {
  A: box(30, 64, 290, 36),
  A1: box(380, 64, 290, 36),
  A1a: box(730, 64, 290, 36),
};

function setUp(arrangement: Arrangement, width = 1050) {
  const store = createStore();
  buildTree(store, tree);
  runInAction(() => store.ui.setContainerSize(width, 800));
  arrange(store, arrangement);
  const rectOf = function (this: Element) {
    if (this.classList.contains("columns-container"))
      return DOMRect.fromRect({ x: 0, y: 0, width, height: 800 });
    const container = this.closest<HTMLElement>(".item-container");
    const name = Object.keys(rowBoxes).find((key) => idOf(key) === container?.dataset.id);
    if (!this.classList.contains("item") || name === undefined) return DOMRect.fromRect();
    const { left, top, width: w, height } = rowBoxes[name];
    return DOMRect.fromRect({ x: left, y: top, width: w, height });
  };
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(rectOf);
  const frames: FrameRequestCallback[] = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal("cancelAnimationFrame", () => {});
  const view = renderWithStore(store, <ColumnsContainer />);
  const runFrames = () => act(() => frames.splice(0).forEach((callback) => callback(0)));
  return { store, runFrames, ...view };
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const curves = (container: HTMLElement) =>
  [...container.querySelectorAll("svg[aria-hidden] path")].map((path) => ({
    d: path.getAttribute("d"),
    stroke: path.getAttribute("stroke"),
  }));

describe("path connectors", () => {
  it("draws each pair of the path over the container, the one into the anchor with the gradient", () => {
    const { container } = setUp({ selection: ["A1a"], path: ["A", "A1", "A1a"] });
    const drawings = [...container.querySelectorAll<SVGElement>("svg[aria-hidden]")];
    expect(drawings).toHaveLength(2);
    expect(drawings[0].querySelector("title")!.textContent).toBe("Connexion entre les éléments du path");
    expect(drawings[0].style.zIndex).toBe("5");
    expect(drawings[0].style.pointerEvents).toBe("none");
    const gradientId = `gradient-${idOf("A1")}-${idOf("A1a")}`;
    expect(curves(container)).toEqual([
      { d: "M 319 82 C 349.5 82, 349.5 82, 380 82", stroke: "#525252" },
      { d: "M 669 82 C 699.5 82, 699.5 82, 730 82", stroke: `url(#${gradientId})` },
    ]);
    const gradient = container.querySelector(`linearGradient[id="${gradientId}"]`)!;
    expect(["x1", "y1", "x2", "y2"].map((name) => gradient.getAttribute(name))).toEqual([
      "669",
      "82",
      "730",
      "92",
    ]);
    expect([...gradient.querySelectorAll("stop")].map((stop) => stop.getAttribute("stop-color"))).toEqual([
      "#525252",
      "#3b82f6",
    ]);
  });

  it("leaves out a connector whose row is beyond the column places", () => {
    const { container } = setUp({ selection: ["A1"], path: ["A", "A1", "A1a"] }, 700);
    expect(curves(container)).toEqual([
      { d: "M 319 82 C 349.5 82, 349.5 82, 380 82", stroke: `url(#gradient-${idOf("A")}-${idOf("A1")})` },
    ]);
  });

  it("follows the places when they move right to the anchor's column: a curve whose row left them goes", () => {
    const { store, container } = setUp({ selection: ["A1"], path: ["A", "A1", "A1a"] }, 700);
    expect(curves(container)).toHaveLength(1);
    // The root column stays; A's column, holding the row A1 where both curves start or end, leaves.
    act(() => runInAction(() => store.ui.selection.replace([idOf("A1a")])));
    expect(curves(container)).toEqual([]);
  });

  it("draws nothing for a path of one item, during a drag or while the context menu is open", () => {
    const { store, container } = setUp({ selection: ["A"], path: ["A"] });
    expect(curves(container)).toEqual([]);
    act(() => arrange(store, { selection: ["A1"], path: ["A", "A1"] }));
    expect(curves(container)).toHaveLength(1);
    act(() =>
      runInAction(() => {
        store.ui.setDragging(pressedRow("A1"));
        store.ui.setDragging({ ...pressedRow("A1"), status: "drag" });
      }),
    );
    expect(curves(container)).toEqual([]);
    act(() =>
      runInAction(() => {
        store.ui.setDragging(null);
        store.ui.updateContextMenu({ isOpen: true, columnId: "root", itemId: null, x: 0, y: 0 });
      }),
    );
    expect(curves(container)).toEqual([]);
  });

  it("follows a scrolled row once scrolling has paused, at the next frame", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const { container, runFrames } = setUp({ selection: ["A1"], path: ["A", "A1"] });
      const viewport = container.querySelector(`.column[data-id="${idOf("A")}"] .overscroll-contain`)!;
      rowBoxes.A1 = box(380, 164, 290, 36);
      fireEvent.scroll(viewport);
      act(() => vi.advanceTimersByTime(9));
      fireEvent.scroll(viewport);
      act(() => vi.advanceTimersByTime(9));
      runFrames();
      expect(curves(container)[0].d).toBe("M 319 82 C 349.5 82, 349.5 82, 380 82");
      act(() => vi.advanceTimersByTime(1));
      runFrames();
      expect(curves(container)[0].d).toBe("M 319 82 C 349.5 82, 349.5 182, 380 182");
    } finally {
      rowBoxes.A1 = box(380, 64, 290, 36);
      vi.useRealTimers();
    }
  });

  it("follows a row moved within its column", () => {
    const { store, container } = setUp({ selection: ["A1"], path: ["A", "A1"] });
    rowBoxes.A = box(30, 100, 290, 36);
    try {
      act(() =>
        store.transactions.transaction(
          () => store.pool.getItemById(idOf("A"))!.updatePosition("a2"),
          store.triggers.MoveSelectionDownWithKeyboard,
        ),
      );
      expect(curves(container)[0].d).toBe("M 319 118 C 349.5 118, 349.5 82, 380 82");
    } finally {
      rowBoxes.A = box(30, 64, 290, 36);
    }
  });

  it("measures again at the next frame after the container's size changes", () => {
    const { container, runFrames } = setUp({ selection: ["A1"], path: ["A", "A1"] });
    rowBoxes.A1 = box(400, 64, 290, 36);
    try {
      act(() => FakeResizeObserver.report(container.querySelector(".columns-container")!, 1100, 800));
      runFrames();
      expect(curves(container)[0].d).toBe("M 319 82 C 359.5 82, 359.5 82, 400 82");
    } finally {
      rowBoxes.A1 = box(380, 64, 290, 36);
    }
  });
});
