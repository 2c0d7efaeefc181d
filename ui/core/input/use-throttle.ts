import { useEffect, useMemo, useRef } from "react";

/**
 * Passes calls on to `callback` at most once per `interval` milliseconds: at once when an
 * interval has passed since the last one, else from a timer one interval after it, with the
 * newest arguments, so the last call of a burst is never lost. The function keeps its
 * identity while the callback and the interval do; its timer lives as long as the view.
 */
export function useThrottle<A extends unknown[]>(
  callback: (...args: A) => void,
  interval: number,
): (...args: A) => void {
  const lastCall = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const latestArgs = useRef<A | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  return useMemo(() => {
    const fire = () => {
      timer.current = undefined;
      lastCall.current = Date.now();
      callback(...latestArgs.current!);
    };
    return (...args: A) => {
      const now = Date.now();
      latestArgs.current = args;
      clearTimeout(timer.current);
      const elapsed = now - lastCall.current;
      if (elapsed >= interval) {
        timer.current = undefined;
        lastCall.current = now;
        callback(...args);
      } else {
        timer.current = setTimeout(fire, interval - elapsed);
      }
    };
  }, [callback, interval]);
}
