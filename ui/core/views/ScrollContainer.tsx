import {
  useEffect,
  useRef,
  useState,
  type PointerEvent,
  type ReactNode,
  type RefObject,
  type WheelEvent,
} from "react";
import { scrollTopForThumb, thumbOf, type ScrollMetrics } from "./scroll-geometry";
import "./scroll-container.css";

export interface ScrollContainerProps {
  children?: ReactNode;
  /** Receives the scrolling viewport, for views that follow its scroll position. */
  viewportRef?: RefObject<HTMLDivElement | null>;
}

const pixelsPerLine = 16;

function sameMetrics(a: ScrollMetrics, b: ScrollMetrics): boolean {
  return (
    a.viewportHeight === b.viewportHeight &&
    a.contentHeight === b.contentHeight &&
    a.scrollTop === b.scrollTop
  );
}

/**
 * The interface's scrolling area: a viewport that fills its parent, with a thin bar of its
 * own along the right edge while the content is taller than the viewport.
 */
export function ScrollContainer({ children, viewportRef }: ScrollContainerProps) {
  const ownViewport = useRef<HTMLDivElement>(null);
  const viewport = viewportRef ?? ownViewport;
  const content = useRef<HTMLDivElement>(null);
  const [metrics, setMetrics] = useState<ScrollMetrics>({
    viewportHeight: 0,
    contentHeight: 0,
    scrollTop: 0,
  });
  // Where a drag of the thumb began: the pointer's y and the thumb's top then.
  const thumbDrag = useRef<{ pointerY: number; thumbTop: number } | null>(null);

  useEffect(() => {
    const element = viewport.current;
    if (element === null) return;
    const read = () => {
      // A hidden column has no box: it keeps what it showed, to show it again at once.
      if (element.clientHeight === 0) return;
      const next = {
        viewportHeight: element.clientHeight,
        contentHeight: element.scrollHeight,
        scrollTop: element.scrollTop,
      };
      setMetrics((current) => (sameMetrics(current, next) ? current : next));
    };
    // Measured first when the observer reports, after the engine's own layout, not in the commit.
    element.addEventListener("scroll", read, { passive: true });
    const sizes = new ResizeObserver(read);
    sizes.observe(element);
    if (content.current !== null) sizes.observe(content.current);
    return () => {
      element.removeEventListener("scroll", read);
      sizes.disconnect();
    };
  }, [viewport]);

  const thumb = thumbOf(metrics);
  const scrollTo = (top: number) => {
    if (viewport.current !== null) viewport.current.scrollTop = top;
  };

  const pressBar = (event: PointerEvent<HTMLDivElement>) => {
    if (thumb === null || event.button !== 0) return;
    const pointerY = event.clientY - event.currentTarget.getBoundingClientRect().top;
    let thumbTop = thumb.top;
    // A press beside the thumb brings the thumb's middle under the pointer, then drags it.
    if (pointerY < thumb.top || pointerY > thumb.top + thumb.length) {
      thumbTop = pointerY - thumb.length / 2;
      scrollTo(scrollTopForThumb(thumbTop, metrics));
    }
    thumbDrag.current = { pointerY, thumbTop };
    event.currentTarget.setPointerCapture(event.pointerId);
  };
  const moveThumb = (event: PointerEvent<HTMLDivElement>) => {
    const drag = thumbDrag.current;
    if (drag === null) return;
    const pointerY = event.clientY - event.currentTarget.getBoundingClientRect().top;
    scrollTo(scrollTopForThumb(drag.thumbTop + pointerY - drag.pointerY, metrics));
  };
  const releaseThumb = () => {
    thumbDrag.current = null;
  };
  const wheel = (event: WheelEvent<HTMLDivElement>) => {
    const element = viewport.current;
    if (element === null) return;
    const unit = event.deltaMode === 1 ? pixelsPerLine : event.deltaMode === 2 ? element.clientHeight : 1;
    element.scrollTop += event.deltaY * unit;
  };

  return (
    <div className="scroll-container">
      <div className="overscroll-contain" ref={viewport}>
        <div ref={content}>{children}</div>
      </div>
      {thumb !== null && (
        <div
          className="scroll-bar"
          onPointerDown={pressBar}
          onPointerMove={moveThumb}
          onPointerUp={releaseThumb}
          onPointerCancel={releaseThumb}
          onWheel={wheel}
        >
          <div className="scroll-thumb" style={{ top: thumb.top, height: thumb.length }} />
        </div>
      )}
    </div>
  );
}
