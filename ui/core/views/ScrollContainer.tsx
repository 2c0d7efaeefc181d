import type { ReactNode } from "react";

/** The interface's scrolling area: fills its parent, with a thin rounded bar in app-border. */
export function ScrollContainer({ children }: { children?: ReactNode }) {
  return <div className="scroll-container overscroll-contain">{children}</div>;
}
