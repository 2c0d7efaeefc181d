import { useLayoutEffect, useRef } from "react";
import type { DrawnPreview } from "./ticket-renderer";

/** A ticket's preview on the page: the canvases of its strips, from the top. */
export interface TicketPreviewPicture {
  readonly canvases: readonly HTMLCanvasElement[];
  readonly height: number;
  readonly width: number;
}

/** The worker's strips, each handed to a canvas of its own as it is, without a copy. */
export function previewCanvases(preview: DrawnPreview): TicketPreviewPicture {
  const canvases = preview.strips.map((strip) => {
    const canvas = document.createElement("canvas");
    canvas.width = strip.width;
    canvas.height = strip.height;
    const ctx = canvas.getContext("bitmaprenderer");
    if (ctx) ctx.transferFromImageBitmap(strip);
    else strip.close();
    return canvas;
  });
  return { canvases, height: preview.height, width: preview.width };
}

export interface TicketPreviewProps {
  imageData: TicketPreviewPicture;
  backgroundColor: string;
}

/**
 * One ticket's picture, pixel for pixel, scaled down on screen to the width of its block: the
 * canvases of its strips, one under the other.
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
