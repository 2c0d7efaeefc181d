import { runInAction } from "mobx";
import { useCallback } from "react";
import type { CoreStore } from "../commands/core-store";
import type { HoveredKind } from "../state/interaction-state";
import { useStore } from "../commands/store-context";
import { markedElement, marks } from "./element-marks";
import { useEventListener } from "./use-event-listener";
import { useThrottle } from "./use-throttle";

/** Movements handled at most this often, in milliseconds: about once a frame. */
export const MOVE_INTERVAL = 16;

/** A press turns into a drag once the pointer is farther than this from it, in pixels. */
export const DRAG_DISTANCE = 10;

/** The top of a column, its header included, where a drop goes before the first row. */
export const COLUMN_HEADER_ZONE = 55;

interface HoverTarget {
  readonly itemId: string;
  readonly kind: HoveredKind;
}

/**
 * Pointer movements anywhere in the window: keeps the pointer position, turns a recorded press
 * into a drag, and keeps the hover target (the row under the pointer and where a drop would go).
 */
export function useMouseMoveHandler(): void {
  const store = useStore();
  const handleMove = useCallback((event: MouseEvent) => handleMovement(store, event), [store]);
  useEventListener("mousemove", useThrottle(handleMove, MOVE_INTERVAL));
}

function handleMovement(store: CoreStore, event: MouseEvent): void {
  const { ui } = store;
  const { clientX, clientY, pageX, pageY } = event;
  ui.setMousePosition({ clientX, clientY, pageX, pageY });
  runInAction(() => {
    const press = ui.dragging;
    if (ui.context !== "selection" || press === null) return;
    const dx = clientX - press.mouseDownX;
    const dy = clientY - press.mouseDownY;
    if (dx * dx + dy * dy <= DRAG_DISTANCE * DRAG_DISTANCE) return;
    ui.setDragging({ ...press, status: "drag" });
    // A press that narrowed the selection gives it back: the earlier selection is dragged.
    if (press.selection.includes(ui.selection[0])) ui.selection.replace(press.selection.slice());
  });
  const hover = runInAction(() => hoverTarget(store, event));
  ui.setHoveredItemId(hover?.itemId ?? null, hover?.kind ?? null);
}

function hoverTarget(store: CoreStore, event: MouseEvent): HoverTarget | null {
  const row = markedElement(event.target, marks.itemContainer);
  if (row !== null) {
    const itemId = row.getAttribute("data-id");
    return itemId ? { itemId, kind: kindWithin(row, event.clientY) } : null;
  }
  const columnElement = markedElement(event.target, marks.column);
  const columnId = columnElement?.getAttribute("data-id");
  if (!columnElement || !columnId) return null;
  const column = store.columns.getColumnById(columnId);
  const offset = event.clientY - columnElement.getBoundingClientRect().top;
  if (column === undefined || offset === COLUMN_HEADER_ZONE) return null;
  const edge = offset < COLUMN_HEADER_ZONE ? column.getFirstItem() : column.getLastItem();
  if (edge === undefined) return null;
  return { itemId: edge.item.id, kind: offset < COLUMN_HEADER_ZONE ? "before" : "after" };
}

/**
 * Before, in or after a row: its upper and lower quarters of the content height, its padding
 * bands included, are before and after; the middle half, both bounds included, is in.
 */
function kindWithin(row: HTMLElement, clientY: number): HoveredKind {
  const box = row.getBoundingClientRect();
  const style = getComputedStyle(row);
  const paddingTop = parseFloat(style.paddingTop) || 0;
  const paddingBottom = parseFloat(style.paddingBottom) || 0;
  const content = box.height - paddingTop - paddingBottom;
  const offset = clientY - box.top;
  if (offset < paddingTop + content / 4) return "before";
  if (offset > paddingTop + (content * 3) / 4) return "after";
  return "in";
}
