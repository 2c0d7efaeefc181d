import { untracked } from "mobx";
import { observer } from "mobx-react-lite";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import type { Column } from "../state/columns";
import { ColumnItemView, LIST_BOTTOM_PADDING, LIST_TOP_PADDING } from "./ColumnItemView";
import { listSegments } from "./row-window";
import { useStore } from "../commands/store-context";

/** Height of a one-line row before it has been measured, in pixels. */
export const ESTIMATED_ROW_HEIGHT = 35;
/** Pixels of rows drawn beyond each end of the viewport. */
export const ROW_OVERSCAN = 400;
/** The steps in which a new column draws its rows beyond the viewport, one per painted frame. */
const OVERSCAN_STEPS = 2;

interface ViewportState {
  readonly scrollTop: number;
  readonly height: number;
}

/** Height of a row container without the list's end paddings, which depend on its place. */
function rowHeightOf(element: HTMLElement): number {
  const ends = (parseFloat(element.style.paddingTop) || 0) + (parseFloat(element.style.paddingBottom) || 0);
  return element.getBoundingClientRect().height - ends;
}

/**
 * The rows of a column inside its scrolling viewport. Only the rows near the viewport are
 * drawn, so a column of thousands of rows costs what is visible; the rows of the open path,
 * the anchor, the edited and the dragged row are drawn wherever they lie, for the path
 * connectors, the editor and the drag picture. The anchor is kept in view when it changes.
 */
export const ColumnRows = observer(function ColumnRows({
  column,
  viewportRef,
  hidden,
}: {
  column: Column;
  viewportRef: RefObject<HTMLDivElement | null>;
  /** The column has left the places and waits, kept out of view, to come back. */
  hidden: boolean;
}) {
  const { ui, file } = useStore();
  const rows = column.columnItems;
  useEffect(() => () => column.releaseProgress(), [column]);

  // A new column draws the rows in view first, and those beyond its ends and its folders' progress
  // once that frame is on screen, so that its first frame costs only what is visible: a folder's
  // progress walks its whole subtree, which for the root column is the whole document.
  // The rows beyond the ends come in steps, a painted frame apart, so that no one task draws them
  // all: a column of long rows drew some 70 of them at once.
  const [overscanStep, setOverscanStep] = useState(0);
  const framePainted = overscanStep > 0;
  const overscan = (ROW_OVERSCAN * overscanStep) / OVERSCAN_STEPS;
  // While the document is still being read each part of it would walk the subtrees again.
  const progressShown = framePainted && file.loadingFile === null;
  useEffect(() => {
    if (overscanStep === OVERSCAN_STEPS) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(
      () => (timer = setTimeout(() => setOverscanStep(overscanStep + 1), 0)),
    );
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [overscanStep]);
  const list = useRef<HTMLDivElement>(null);
  const [viewport, setViewport] = useState<ViewportState>({ scrollTop: 0, height: 0 });
  const measured = useRef(new Map<string, number>());
  const [measuredCount, setMeasuredCount] = useState(0);

  useEffect(() => {
    const element = viewportRef.current;
    if (element === null) return;
    const read = () => {
      // A hidden column has no box: it keeps the size it had in view.
      if (element.clientHeight === 0) return;
      setViewport((current) =>
        current.scrollTop === element.scrollTop && current.height === element.clientHeight
          ? current
          : { scrollTop: element.scrollTop, height: element.clientHeight },
      );
    };
    // The first size comes with the observer's first report, after the engine's own layout: read
    // here, in the commit that made the column, it would lay out the page at once.
    element.addEventListener("scroll", read, { passive: true });
    const sizes = new ResizeObserver(read);
    sizes.observe(element);
    return () => {
      element.removeEventListener("scroll", read);
      sizes.disconnect();
    };
  }, [viewportRef]);

  // Drawn rows report their heights, which replace the estimate from then on.
  const rowSizes = useRef<ResizeObserver | null>(null);
  const observed = useRef(new Set<Element>());
  useLayoutEffect(() => {
    const sizes = new ResizeObserver((entries) => {
      let changed = false;
      for (const { target } of entries) {
        const element = target as HTMLElement;
        const id = element.dataset.id;
        if (id === undefined || !element.isConnected) continue;
        const height = rowHeightOf(element);
        // A row of a hidden column has no box, and keeps the height it had in view.
        if (height <= 0) continue;
        if (Math.abs((measured.current.get(id) ?? ESTIMATED_ROW_HEIGHT) - height) > 0.5) {
          measured.current.set(id, height);
          changed = true;
        }
      }
      if (changed) setMeasuredCount((count) => count + 1);
    });
    rowSizes.current = sizes;
    return () => {
      sizes.disconnect();
      rowSizes.current = null;
      observed.current.clear();
    };
  }, []);
  useLayoutEffect(() => {
    const sizes = rowSizes.current;
    if (sizes === null) return;
    for (const element of observed.current) {
      if (element.isConnected) continue;
      sizes.unobserve(element);
      observed.current.delete(element);
    }
    for (const element of list.current?.children ?? []) {
      if (!element.classList.contains("item-container") || observed.current.has(element)) continue;
      sizes.observe(element);
      observed.current.add(element);
    }
  });

  // The walks over every row read the ids untracked: an item keeps its id, and the view already
  // follows the column's rows. Tracking them would tie this view to thousands of values, each
  // bound again at every redraw and let go of when the column closes. They run again only when
  // the rows, their measured heights or the pinned ids change: leaving the editing of the
  // selected row, for one, changes none of them.
  const heights = useMemo(
    () =>
      untracked(() =>
        rows.map((row, at) => {
          const ends = (at === 0 ? LIST_TOP_PADDING : 0) + (at === rows.length - 1 ? LIST_BOTTOM_PADDING : 0);
          return (measured.current.get(row.item.id) ?? ESTIMATED_ROW_HEIGHT) + ends;
        }),
      ),
    [rows, measuredCount],
  );

  const anchor = ui.selection[0];
  const pinnedIds = new Set<string>(ui.path);
  if (anchor !== undefined) pinnedIds.add(anchor);
  if (ui.editingItemId) pinnedIds.add(ui.editingItemId);
  if (ui.dragging) pinnedIds.add(ui.dragging.itemId);
  const pinnedKey = [...pinnedIds].join(" ");
  const { pinned, anchorHere, anchorAt } = useMemo(
    () =>
      untracked(() => {
        const places: number[] = [];
        let anchorPlace: number | undefined;
        rows.forEach((row, at) => {
          if (!pinnedIds.has(row.item.id)) return;
          places.push(at);
          if (row.item.id === anchor) anchorPlace = at;
        });
        return {
          pinned: places,
          anchorHere: anchorPlace === undefined ? undefined : anchor,
          anchorAt: anchorPlace,
        };
      }),
    // The ids' text stands for the set.
    [rows, pinnedKey, anchor],
  );
  const segments = listSegments({
    heights,
    scrollTop: viewport.scrollTop,
    // Before the first measurement, the window's height is the best guess.
    viewportHeight: viewport.height || window.innerHeight,
    overscan,
    pinned,
  });

  // The anchor's place comes from the row heights and the viewport as last reported, not from
  // the page's layout: reading a box here would lay out the page between the commit's writes.
  // Rows above it that are not measured yet sit in gaps of the same estimate. Only a column
  // drawn for the first time reads its height, which nothing has reported yet.
  const placeNow = useRef({ viewport, heights, anchorAt });
  placeNow.current = { viewport, heights, anchorAt };
  // The one place that decides the viewport's scroll. A column that comes back into view starts
  // from its top, as a new one does, and the anchor it comes with (an undo's restored selection)
  // is then brought into view from there; one already in view follows its anchor when it changes.
  const wasHidden = useRef(hidden);
  useLayoutEffect(() => {
    const cameIntoView = wasHidden.current && !hidden;
    wasHidden.current = hidden;
    if (hidden) return;
    const decide = (element: HTMLDivElement) => {
      const { viewport: known, heights: rowHeights, anchorAt: at } = placeNow.current;
      const from = cameIntoView ? 0 : known.scrollTop;
      let to = from;
      if (at !== undefined) {
        const height = known.height || element.clientHeight;
        let top = at === 0 ? LIST_TOP_PADDING : 0;
        for (let above = 0; above < at; above++) top += rowHeights[above];
        const ends =
          (at === 0 ? LIST_TOP_PADDING : 0) + (at === rowHeights.length - 1 ? LIST_BOTTOM_PADDING : 0);
        const bottom = top + rowHeights[at] - ends;
        if (top < from) to = top;
        else if (bottom > from + height) to = Math.min(bottom - height, top);
      }
      // A hidden element may have lost its offset: one coming back is written unless both are its top.
      if (to === known.scrollTop && !(cameIntoView && to !== 0)) return;
      element.scrollTop = to;
      // The scroll's own report follows; one coming back draws the rows of its new place at once.
      if (!cameIntoView) return;
      placeNow.current.viewport = { ...known, scrollTop: to };
      setViewport((current) => (current.scrollTop === to ? current : { ...current, scrollTop: to }));
    };
    const element = viewportRef.current;
    if (element !== null) {
      decide(element);
      return;
    }
    // A column made in this commit: its viewport, around these rows, gets its reference only
    // after the rows' layout effects. Still before the frame is painted.
    let cancelled = false;
    queueMicrotask(() => {
      if (!cancelled && viewportRef.current !== null) decide(viewportRef.current);
    });
    return () => {
      cancelled = true;
    };
  }, [anchorHere, hidden, viewportRef]);

  // One flat list keyed by item, so that a row keeps its element when the gaps around it change
  // and when it moves.
  const children = segments.flatMap((segment) => {
    if (segment.kind === "gap")
      return [
        <div key={`gap-${segment.start}`} className="column-rows-gap" style={{ height: segment.height }} />,
      ];
    return rows
      .slice(segment.start, segment.end)
      .map((row, offset) => (
        <ColumnItemView
          key={row.item.id}
          columnItem={row}
          progressShown={progressShown}
          hidden={hidden}
          previous={rows[segment.start + offset - 1]}
          next={rows[segment.start + offset + 1]}
        />
      ));
  });
  return <div ref={list}>{children}</div>;
});
