// The scroll bar's thumb: its length is the viewport's share of the content, at least
// THUMB_MIN_LENGTH, and it keeps THUMB_INSET pixels from the bar's ends.

export const THUMB_MIN_LENGTH = 16;
export const THUMB_INSET = 2;

export interface ScrollMetrics {
  readonly viewportHeight: number;
  readonly contentHeight: number;
  readonly scrollTop: number;
}

export interface Thumb {
  readonly top: number;
  readonly length: number;
}

/** The thumb, or none while the content fits the viewport. */
export function thumbOf({ viewportHeight, contentHeight, scrollTop }: ScrollMetrics): Thumb | null {
  if (viewportHeight <= 0 || contentHeight <= viewportHeight) return null;
  const track = viewportHeight - 2 * THUMB_INSET;
  const length = Math.min(track, Math.max(THUMB_MIN_LENGTH, (track * viewportHeight) / contentHeight));
  const share = Math.min(1, Math.max(0, scrollTop / (contentHeight - viewportHeight)));
  return { top: THUMB_INSET + (track - length) * share, length };
}

/** The scroll position that puts the thumb's top at `thumbTop` (clamped to the track). */
export function scrollTopForThumb(thumbTop: number, metrics: ScrollMetrics): number {
  const thumb = thumbOf(metrics);
  if (thumb === null) return 0;
  const travel = metrics.viewportHeight - 2 * THUMB_INSET - thumb.length;
  const share = travel <= 0 ? 0 : Math.min(1, Math.max(0, (thumbTop - THUMB_INSET) / travel));
  return share * (metrics.contentHeight - metrics.viewportHeight);
}
