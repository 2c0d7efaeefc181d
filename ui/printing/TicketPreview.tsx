import { useLayoutEffect, useRef } from "react";
import type { TicketPreviewPicture } from "./ticket-picture";

export interface TicketPreviewProps {
  imageData: TicketPreviewPicture;
  backgroundColor: string;
}

/**
 * One ticket's picture, pixel for pixel, scaled down on screen to the width of its block: the
 * canvases it was drawn on, one under the other.
 */
export function TicketPreview({ imageData, backgroundColor }: TicketPreviewProps) {
  const stripsRef = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const strips = stripsRef.current;
    if (!strips) return;
    for (const canvas of imageData.canvases) canvas.className = "ticket-preview-canvas";
    strips.replaceChildren(...imageData.canvases);
  }, [imageData]);
  return (
    <div className="ticket-preview" style={{ backgroundColor }}>
      <div ref={stripsRef} />
    </div>
  );
}
