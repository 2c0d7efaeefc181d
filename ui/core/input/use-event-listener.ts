import { useEffect, useRef } from "react";

/**
 * Listens to one event on a target (the window unless told otherwise) while the calling view is
 * mounted. The listener calls the handler of the latest render, so a new handler does not
 * reinstall it; a new event name or target does.
 */
export function useEventListener<K extends keyof WindowEventMap>(
  eventName: K,
  handler: (event: WindowEventMap[K]) => void,
  target: EventTarget | null | undefined = typeof window === "undefined" ? undefined : window,
): void {
  const latest = useRef(handler);
  useEffect(() => {
    latest.current = handler;
  }, [handler]);
  useEffect(() => {
    if (typeof target?.addEventListener !== "function") {
      throw new Error("Element does not support addEventListener");
    }
    const listener = (event: Event) => latest.current(event as WindowEventMap[K]);
    target.addEventListener(eventName, listener);
    return () => target.removeEventListener(eventName, listener);
  }, [eventName, target]);
}
