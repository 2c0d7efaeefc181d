import { inBackground } from "./in-background";

/** The longest that work waiting for an idle moment waits, in a page that is never idle. */
const longestWait = 200;

/**
 * Resolves in the page's next idle moment, once the keys and frames due have been handled: in a
 * task of the lowest priority where the engine has them, else in an idle callback; at the latest
 * after a short wait. An idle callback asked for in one runs only in the next idle period, some
 * 50 ms later in a page that draws nothing; a task of the lowest priority runs as soon as nothing
 * else waits.
 */
export function whenIdle(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, longestWait);
    const posted = inBackground(() => {
      clearTimeout(timer);
      resolve();
    });
    if (posted) return;
    clearTimeout(timer);
    if (typeof requestIdleCallback === "function")
      requestIdleCallback(() => resolve(), { timeout: longestWait });
    else setTimeout(resolve, 0);
  });
}
