import { useEffect, useRef, useState } from "react";
import { clampProgress, pieSlicePath, pointsAttribute, tickPoints } from "./marker-geometry";
import "./markers.css";

export interface ProgressRingProps {
  /** Null while not known yet: the ring is drawn empty, and the first known value shows at once. */
  progress: number | null;
  size?: number;
  strokeWidth?: number;
  padding?: number;
  outerCircleColor?: string;
  progressColor?: string;
}

/** Milliseconds a change of progress takes to show. */
export const PROGRESS_ANIMATION_MS = 500;

/**
 * The value shown for a target: the first known target at once, then, on each change, a linear
 * move from the value shown at the first frame to the new target.
 */
function useShownProgress(target: number | null): number {
  const [shown, setShown] = useState(target);
  const shownNow = useRef(target);
  useEffect(() => {
    const before = shownNow.current;
    if (before === target) return;
    if (before === null || target === null) {
      shownNow.current = target;
      setShown(target);
      return;
    }
    let frame = 0;
    let start: number | undefined;
    let from = 0;
    const step = (time: number) => {
      if (start === undefined) {
        start = time;
        from = shownNow.current ?? target;
      }
      const fraction = Math.min((time - start) / PROGRESS_ANIMATION_MS, 1);
      shownNow.current = from + (target - from) * fraction;
      setShown(shownNow.current);
      if (fraction < 1) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [target]);
  // A value that has just become known is drawn in this pass already.
  return (shownNow.current === null ? target : shown) ?? 0;
}

/** A folder's marker: a ring filled clockwise with its progress, a tick when complete. */
export function ProgressRing({
  progress,
  size = 20,
  strokeWidth = 2,
  padding = 3,
  outerCircleColor = "#e6e6e6",
  progressColor = "#00aaff",
}: ProgressRingProps) {
  const shown = useShownProgress(progress === null ? null : clampProgress(progress));
  const side = size + 4;
  const centre = { x: side / 2, y: side / 2 };
  const radius = (size - strokeWidth) / 2;
  const complete = shown === 1;
  const ringColor = complete ? progressColor : outerCircleColor;
  return (
    <svg className="marker" width={side} height={side} viewBox={`0 0 ${side} ${side}`}>
      <circle
        cx={centre.x}
        cy={centre.y}
        r={radius}
        fill="none"
        stroke={ringColor}
        strokeWidth={strokeWidth}
      />
      <circle
        className="marker-hover"
        cx={centre.x}
        cy={centre.y}
        r={radius + 2}
        fill="none"
        stroke={ringColor}
        strokeWidth={3}
        strokeOpacity={0.2}
      />
      {shown > 0 && shown < 1 && (
        <path d={pieSlicePath(shown, centre, radius - padding)} fill={progressColor} />
      )}
      {complete && (
        <polyline
          points={pointsAttribute(tickPoints(side))}
          fill="none"
          stroke={progressColor}
          strokeWidth={strokeWidth}
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      )}
    </svg>
  );
}
