// Where a path connector runs: from the middle of the start row's right edge (1 px inside it)
// to the middle of the end row's left edge, in the columns container's coordinates.

export interface Box {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly width: number;
  readonly height: number;
}

export interface ConnectorEnds {
  readonly startX: number;
  readonly startY: number;
  readonly endX: number;
  readonly endY: number;
}

export interface GradientLine {
  readonly x1: number;
  readonly y1: number;
  readonly x2: number;
  readonly y2: number;
}

export interface ConnectorPair {
  readonly startId: string;
  readonly endId: string;
  /** The connector into the first selected item. */
  readonly isLastConnector: boolean;
}

/** Rows closer in height than this count as level; their gradient slopes down instead. */
const LEVEL_TOLERANCE = 5;
const LEVEL_GRADIENT_DROP = 10;

export function connectorEnds(start: Box, end: Box, container: Box): ConnectorEnds {
  return {
    startX: start.right - container.left - 1,
    startY: start.top + start.height / 2 - container.top,
    endX: end.left - container.left,
    endY: end.top + end.height / 2 - container.top,
  };
}

export function sameEnds(a: ConnectorEnds, b: ConnectorEnds): boolean {
  return a.startX === b.startX && a.startY === b.startY && a.endX === b.endX && a.endY === b.endY;
}

/** A cubic curve that leaves and enters horizontally and turns halfway across. */
export function connectorPath({ startX, startY, endX, endY }: ConnectorEnds): string {
  const middle = startX + (endX - startX) * 0.5;
  return `M ${startX} ${startY} C ${middle} ${startY}, ${middle} ${endY}, ${endX} ${endY}`;
}

/** The line the gradient runs along: start to end, or down from the start for level rows. */
export function gradientLine({ startX, startY, endX, endY }: ConnectorEnds): GradientLine {
  const level = Math.abs(startY - endY) < LEVEL_TOLERANCE;
  return { x1: startX, y1: startY, x2: endX, y2: level ? startY + LEVEL_GRADIENT_DROP : endY };
}

/** One connector per pair of neighbours on the path. */
export function connectorPairs(path: readonly string[], selection: readonly string[]): ConnectorPair[] {
  const pairs: ConnectorPair[] = [];
  for (let at = 0; at + 1 < path.length; at++) {
    const [startId, endId] = [path[at], path[at + 1]];
    if (!startId || !endId) continue;
    pairs.push({ startId, endId, isLastConnector: selection.length > 0 && selection[0] === endId });
  }
  return pairs;
}
