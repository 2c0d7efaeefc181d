import * as ScrollArea from "@radix-ui/react-scroll-area";
import type { ReactNode } from "react";

/** The scrolling pane of the previews, with a thin bar of its own. */
export function PreviewScrollArea({ children }: { children: ReactNode }) {
  return (
    <ScrollArea.Root className="preview-scroll-area">
      <ScrollArea.Viewport className="preview-scroll-viewport">{children}</ScrollArea.Viewport>
      <ScrollArea.Scrollbar className="preview-scrollbar" orientation="vertical">
        <ScrollArea.Thumb className="preview-scroll-thumb" />
      </ScrollArea.Scrollbar>
    </ScrollArea.Root>
  );
}
