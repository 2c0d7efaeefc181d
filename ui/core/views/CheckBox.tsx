import type { MouseEvent } from "react";
import { pointsAttribute, polylineLength, tickPoints } from "./marker-geometry";
import "./markers.css";

export interface CheckBoxProps {
  checked: boolean;
  onChange?: (event: MouseEvent<SVGSVGElement>) => void;
  size?: number;
  strokeWidth?: number;
  checkedColor?: string;
  uncheckedColor?: string;
}

/**
 * A task's check box. Checking draws the tick from its first point to its last; unchecking
 * removes it at once, and a box drawn checked shows it at once.
 */
export function CheckBox({
  checked,
  onChange,
  size = 20,
  strokeWidth = 2,
  checkedColor = "#00aaff",
  uncheckedColor = "#e6e6e6",
}: CheckBoxProps) {
  const side = size + 4;
  const tick = tickPoints(side);
  const tickLength = polylineLength(tick);
  return (
    <svg
      className="item-checkbox marker"
      width={side}
      height={side}
      viewBox={`0 0 ${side} ${side}`}
      style={{ cursor: "pointer" }}
      onClick={onChange}
    >
      <title>Check box</title>
      <rect
        x={2 + strokeWidth / 2}
        y={2 + strokeWidth / 2}
        width={size - strokeWidth}
        height={size - strokeWidth}
        rx={4}
        fill="none"
        stroke={uncheckedColor}
        strokeWidth={strokeWidth}
      />
      <rect
        className="marker-hover"
        x={2}
        y={2}
        width={size}
        height={size}
        rx={4}
        fill="none"
        stroke={checked ? checkedColor : uncheckedColor}
        strokeWidth={3}
        strokeOpacity={0.2}
      />
      <polyline
        points={pointsAttribute(tick)}
        fill="none"
        stroke={checked ? checkedColor : "none"}
        strokeWidth={strokeWidth}
        strokeLinecap="round"
        strokeLinejoin="round"
        strokeDasharray={tickLength}
        // A transition runs when the offset changes under a style that names one: only on checking.
        style={{
          strokeDashoffset: checked ? 0 : tickLength,
          transition: checked ? "stroke-dashoffset 0.3s ease-in-out" : "none",
        }}
      />
    </svg>
  );
}
