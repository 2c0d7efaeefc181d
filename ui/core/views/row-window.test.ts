import { listSegments, type ListSegment } from "./row-window";

const rows = (start: number, end: number): ListSegment => ({ kind: "rows", start, end, height: 0 });
const gap = (start: number, end: number, height: number): ListSegment => ({
  kind: "gap",
  start,
  end,
  height,
});

describe("listSegments", () => {
  const tenRows = Array.from({ length: 10 }, () => 10);

  it.each<[string, number, number, number, number[], ListSegment[]]>([
    ["all rows when they fit", 0, 200, 0, [], [rows(0, 10)]],
    ["the rows meeting the viewport", 25, 30, 0, [], [gap(0, 2, 20), rows(2, 6), gap(6, 10, 40)]],
    [
      "no row that only touches the viewport's edge",
      20,
      20,
      0,
      [],
      [gap(0, 2, 20), rows(2, 4), gap(4, 10, 60)],
    ],
    ["the overscan on both sides", 40, 10, 15, [], [gap(0, 2, 20), rows(2, 7), gap(7, 10, 30)]],
    [
      "pinned rows apart from the window",
      0,
      20,
      0,
      [8],
      [rows(0, 2), gap(2, 8, 60), rows(8, 9), gap(9, 10, 10)],
    ],
    ["a pinned row next to the window as part of its run", 0, 20, 0, [2], [rows(0, 3), gap(3, 10, 70)]],
    ["pinned indexes out of range ignored", 0, 10, 0, [-1, 10, 2.5], [rows(0, 1), gap(1, 10, 90)]],
    [
      "only pinned rows when scrolled past the end",
      500,
      50,
      0,
      [3],
      [gap(0, 3, 30), rows(3, 4), gap(4, 10, 60)],
    ],
  ])("draws %s", (_case, scrollTop, viewportHeight, overscan, pinned, expected) => {
    expect(listSegments({ heights: tenRows, scrollTop, viewportHeight, overscan, pinned })).toEqual(expected);
  });

  it("sums rows of their own heights into the gaps", () => {
    const heights = [47, 35, 70, 35, 95];
    expect(listSegments({ heights, scrollTop: 0, viewportHeight: 40, overscan: 0, pinned: [] })).toEqual([
      rows(0, 1),
      gap(1, 5, 235),
    ]);
  });

  it("draws nothing for an empty list", () => {
    expect(
      listSegments({ heights: [], scrollTop: 0, viewportHeight: 100, overscan: 10, pinned: [0] }),
    ).toEqual([]);
  });
});
