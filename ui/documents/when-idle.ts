/** The longest that work waiting for an idle moment waits, in a page that is never idle. */
const longestWait = 200;

interface TaskScheduler {
  postTask(task: () => void, options: { priority: "background" }): Promise<void>;
}

/**
 * Resolves in the page's next idle moment, once the keys and frames due have been handled: in a
 * task of the lowest priority where the engine has them, else in an idle callback; at the latest
 * after a short wait. An idle callback asked for in one runs only in the next idle period, some
 * 50 ms later in a page that draws nothing; a task of the lowest priority runs as soon as nothing
 * else waits.
 */
export function whenIdle(): Promise<void> {
  const { scheduler } = globalThis as { scheduler?: Partial<TaskScheduler> };
  return new Promise((resolve) => {
    if (typeof scheduler?.postTask === "function") {
      const timer = setTimeout(resolve, longestWait);
      void scheduler.postTask(
        () => {
          clearTimeout(timer);
          resolve();
        },
        { priority: "background" },
      );
    } else if (typeof requestIdleCallback === "function")
      requestIdleCallback(() => resolve(), { timeout: longestWait });
    else setTimeout(resolve, 0);
  });
}
