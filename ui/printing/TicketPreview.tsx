import { useLayoutEffect, useRef } from "react";
import type { TicketPicture } from "./ticket-picture";

export interface TicketPreviewProps {
  imageData: TicketPicture;
  backgroundColor: string;
}

/** One ticket's picture, pixel for pixel, scaled down on screen to the width of its block. */
export function TicketPreview({ imageData, backgroundColor }: TicketPreviewProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    canvas.width = imageData.width;
    canvas.height = imageData.height;
    const ctx = canvas.getContext("2d");
    if (!ctx) return;
    const pixels = ctx.createImageData(imageData.width, imageData.height);
    pixels.data.set(imageData.data);
    ctx.putImageData(pixels, 0, 0);
  }, [imageData]);
  return (
    <div className="ticket-preview" style={{ backgroundColor }}>
      <canvas ref={canvasRef} className="ticket-preview-canvas" />
    </div>
  );
}
