import type { CSSProperties, HTMLAttributes } from "react";
import type { IconName } from "./icon-names";

const styleClasses: ReadonlyMap<string, string> = new Map([
  ["light", "fa-light"],
  ["sharp-light", "fasl"],
  ["solid", "fas"],
  ["regular", "far"],
  ["brand", "fab"],
]);

export interface IconProps extends Omit<HTMLAttributes<HTMLElement>, "className" | "style"> {
  name: IconName;
  /** The font's style; every icon of the interface uses the default. */
  library?: string;
  /** All glyphs in one width (1.25 em, centred). */
  fixedWidth?: boolean;
  className?: string;
  style?: CSSProperties;
  /** 90, 180 or 270 degrees. */
  rotate?: number;
}

/** One glyph of the icon font, by name. */
export function Icon({
  name,
  library = "light",
  fixedWidth = false,
  className,
  style,
  rotate,
  ...rest
}: IconProps) {
  const classes = [styleClasses.get(library) ?? "fas", `fa-${name}`];
  if (fixedWidth) classes.push("fa-fw");
  if (rotate !== undefined) classes.push(`fa-rotate-${rotate}`);
  if (className) classes.push(className);
  return <i {...rest} className={classes.join(" ")} style={style} />;
}
