/** The longest that work waiting for an idle moment waits, in a page that is never idle. */
const longestWait = 200;

/**
 * Resolves in the page's next idle moment, once the keys and frames due have been handled;
 * at the latest after a short wait.
 */
export function whenIdle(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestIdleCallback === "function")
      requestIdleCallback(() => resolve(), { timeout: longestWait });
    else setTimeout(resolve, 0);
  });
}
