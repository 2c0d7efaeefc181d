// Which rows of a long list are drawn: those near the viewport, and a few that other views
// need on screen wherever they lie (the rows of the open path, the anchor, the edited and
// the dragged row). The rows left out become gaps of their height, so the list keeps its length.

/** A stretch of the list, rows `start` to `end` (exclusive): drawn, or left out as a gap of their height. */
export interface ListSegment {
  readonly kind: "rows" | "gap";
  readonly start: number;
  readonly end: number;
  /** The gap's height; 0 for drawn rows, which take their own. */
  readonly height: number;
}

export interface ListWindow {
  /** Each row's height in pixels, in list order. */
  readonly heights: readonly number[];
  readonly scrollTop: number;
  readonly viewportHeight: number;
  /** Pixels drawn beyond each end of the viewport. */
  readonly overscan: number;
  /** Indexes drawn wherever they lie; out-of-range ones are ignored. */
  readonly pinned: readonly number[];
}

export function listSegments({
  heights,
  scrollTop,
  viewportHeight,
  overscan,
  pinned,
}: ListWindow): ListSegment[] {
  const count = heights.length;
  const offsets = new Array<number>(count + 1);
  offsets[0] = 0;
  for (let at = 0; at < count; at++) offsets[at + 1] = offsets[at] + heights[at];

  const from = scrollTop - overscan;
  const to = scrollTop + viewportHeight + overscan;
  const drawn = new Set<number>();
  for (let at = 0; at < count; at++) {
    if (offsets[at] >= to) break;
    if (offsets[at + 1] > from) drawn.add(at);
  }
  for (const at of pinned) if (Number.isInteger(at) && at >= 0 && at < count) drawn.add(at);

  const segments: ListSegment[] = [];
  let cursor = 0;
  for (const at of [...drawn].sort((a, b) => a - b)) {
    const last = segments[segments.length - 1];
    if (last?.kind === "rows" && last.end === at) {
      segments[segments.length - 1] = { ...last, end: at + 1 };
    } else {
      if (at > cursor) segments.push(gap(cursor, at));
      segments.push({ kind: "rows", start: at, end: at + 1, height: 0 });
    }
    cursor = at + 1;
  }
  if (cursor < count) segments.push(gap(cursor, count));
  return segments;

  function gap(start: number, end: number): ListSegment {
    return { kind: "gap", start, end, height: offsets[end] - offsets[start] };
  }
}
