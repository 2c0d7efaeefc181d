import { observer } from "mobx-react-lite";
import { useCallback, useEffect, useState } from "react";
import type { CoreStore } from "../commands/core-store";
import {
  connectorEnds,
  connectorPairs,
  connectorPath,
  gradientLine,
  sameEnds,
  type ConnectorEnds,
} from "./connector-geometry";
import { useStore } from "../commands/store-context";

const grey = "#525252";
const blue = "#3b82f6";
const scrollSettleMs = 10;

/** The row box of an item's row, when it is drawn in one of the places (not in the kept column). */
function rowBox(itemId: string): Element | null {
  const id = itemId.replace(/["\\]/g, "\\$&");
  return document.querySelector(`.column-place .item-container[data-id="${id}"] .item`);
}

function isDrawn(box: DOMRect): boolean {
  return box.width > 0 && box.height > 0;
}

/** Where a row stands in its column: moving it moves the connector's end. */
function rowIndex(store: CoreStore, itemId: string): number {
  const column = store.columns.getColumnByChildId(itemId);
  return column?.columnItems.findIndex((row) => row.item.id === itemId) ?? -1;
}

/** The curves linking each item of the open path to the next one's row, over the columns. */
export const PathConnectors = observer(function PathConnectors({ enabled = false }: { enabled?: boolean }) {
  const store = useStore();
  const { ui } = store;
  if (!enabled || ui.context === "drag" || ui.context === "contextmenu") return null;
  // Rows move sideways when the column places move.
  const shown = store.columns.displayedColumns.map((column) => column.columnId).join(",");
  return (
    <>
      {connectorPairs(ui.path, ui.selection).map((pair, at) => (
        <PathConnector
          key={`${pair.startId}-${pair.endId}-${at}`}
          {...pair}
          rowsKey={`${shown}:${rowIndex(store, pair.startId)}:${rowIndex(store, pair.endId)}`}
        />
      ))}
    </>
  );
});

export interface PathConnectorProps {
  startId: string;
  endId: string;
  isLastConnector: boolean;
  /** Changes when either row moves within its column or across the places, so the curve follows. */
  rowsKey?: string;
}

/**
 * One curve from the start row to the end row, measured on screen: when created, after each
 * change of what it measured, after scrolling has paused and after the container's size changes.
 * A row that is not drawn makes it invisible.
 */
export function PathConnector({ startId, endId, isLastConnector, rowsKey }: PathConnectorProps) {
  const [ends, setEnds] = useState<ConnectorEnds>({ startX: 0, startY: 0, endX: 0, endY: 0 });
  const [visible, setVisible] = useState(false);

  const measure = useCallback(() => {
    const start = rowBox(startId)?.getBoundingClientRect();
    const end = rowBox(endId)?.getBoundingClientRect();
    if (start === undefined || end === undefined || !isDrawn(start) || !isDrawn(end)) {
      setVisible(false);
      return;
    }
    const container = document.querySelector(".columns-container");
    if (container === null) return;
    const next = connectorEnds(start, end, container.getBoundingClientRect());
    setEnds((current) => (sameEnds(current, next) ? current : next));
    setVisible(true);
  }, [startId, endId]);

  useEffect(measure, [measure, ends, visible, rowsKey]);

  useEffect(() => {
    const container = document.querySelector(".columns-container");
    let timer: ReturnType<typeof setTimeout> | undefined;
    let frame = 0;
    const measureNextFrame = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(measure);
    };
    const scrolled = () => {
      clearTimeout(timer);
      timer = setTimeout(measureNextFrame, scrollSettleMs);
    };
    const scrollers: Element[] = [...document.querySelectorAll(".overscroll-contain")];
    if (container !== null) scrollers.push(container);
    for (const scroller of scrollers) scroller.addEventListener("scroll", scrolled, { passive: true });
    const sizes = new ResizeObserver(measureNextFrame);
    if (container !== null) sizes.observe(container);
    return () => {
      for (const scroller of scrollers) scroller.removeEventListener("scroll", scrolled);
      sizes.disconnect();
      clearTimeout(timer);
      cancelAnimationFrame(frame);
    };
  }, [measure]);

  if (!visible) return null;
  const gradientId = `gradient-${startId}-${endId}`;
  const line = gradientLine(ends);
  return (
    <svg
      aria-hidden="true"
      style={{
        position: "absolute",
        inset: 0,
        width: "100%",
        height: "100%",
        zIndex: 5,
        pointerEvents: "none",
      }}
    >
      <title>Connexion entre les éléments du path</title>
      {isLastConnector && (
        <defs>
          <linearGradient id={gradientId} gradientUnits="userSpaceOnUse" {...line}>
            <stop offset="0%" stopColor={grey} />
            <stop offset="100%" stopColor={blue} />
          </linearGradient>
        </defs>
      )}
      <path
        d={connectorPath(ends)}
        fill="none"
        stroke={isLastConnector ? `url(#${gradientId})` : grey}
        strokeWidth={2}
        style={{ opacity: 1, transition: "opacity 0.3s ease-out" }}
      />
    </svg>
  );
}
