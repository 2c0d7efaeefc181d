// Geometry of the task and folder markers, in the units of their drawings.

export interface Point {
  readonly x: number;
  readonly y: number;
}

/** The tick of a drawing `side` units across. */
export function tickPoints(side: number): Point[] {
  return [
    { x: 0.35 * side, y: 0.55 * side },
    { x: 0.45 * side, y: 0.65 * side },
    { x: 0.65 * side, y: 0.4 * side },
  ];
}

/** Points as an SVG `points` attribute. */
export function pointsAttribute(points: readonly Point[]): string {
  return points.map(({ x, y }) => `${x},${y}`).join(" ");
}

/** Length of the line through the points, which is what the tick's dash pattern spans. */
export function polylineLength(points: readonly Point[]): number {
  let length = 0;
  for (let at = 1; at < points.length; at++)
    length += Math.hypot(points[at].x - points[at - 1].x, points[at].y - points[at - 1].y);
  return length;
}

/** A progress value within [0, 1]; what is no number counts as 0. */
export function clampProgress(progress: number): number {
  if (Number.isNaN(progress)) return 0;
  return Math.min(1, Math.max(0, progress));
}

/** The point at `degrees` clockwise from twelve o'clock on a circle. */
export function pointOnCircle(centre: Point, radius: number, degrees: number): Point {
  const radians = ((degrees - 90) * Math.PI) / 180;
  return { x: centre.x + radius * Math.cos(radians), y: centre.y + radius * Math.sin(radians) };
}

/**
 * The pie slice of a value strictly between 0 and 1, growing clockwise from twelve o'clock:
 * from the centre to the point at the value's angle, then back along the arc to twelve o'clock.
 */
export function pieSlicePath(value: number, centre: Point, radius: number): string {
  const angle = value * 360;
  const end = pointOnCircle(centre, radius, angle);
  const top = pointOnCircle(centre, radius, 0);
  const largeArc = angle <= 180 ? 0 : 1;
  return `M ${centre.x} ${centre.y} L ${end.x} ${end.y} A ${radius} ${radius} 0 ${largeArc} 0 ${top.x} ${top.y} Z`;
}
