// An icon of the interface's icon font by name: an `i` element whose classes name a style and a glyph.
import type { CSSProperties, HTMLAttributes } from "react";

const styleClasses: ReadonlyMap<string, string> = new Map([
  ["light", "fa-light"],
  ["sharp-light", "fasl"],
  ["solid", "fas"],
  ["regular", "far"],
  ["brand", "fab"],
]);

export interface IconProps extends Omit<HTMLAttributes<HTMLElement>, "className" | "style"> {
  name: string;
  /** The style; every icon of the interface uses the default, "light". */
  library?: string;
  /** All icons one width (1.25 em, centred). */
  fixedWidth?: boolean;
  className?: string;
  style?: CSSProperties;
  rotate?: 90 | 180 | 270;
}

export function Icon({
  name,
  library = "light",
  fixedWidth = false,
  className = "",
  style,
  rotate,
  ...rest
}: IconProps) {
  const classes = [styleClasses.get(library) ?? "fas", `fa-${name}`];
  if (fixedWidth) classes.push("fa-fw");
  if (rotate !== undefined) classes.push(`fa-rotate-${rotate}`);
  if (className) classes.push(className);
  return <i className={classes.join(" ")} style={style} {...rest} />;
}
