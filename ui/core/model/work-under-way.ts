// Work the user asked for that outlives the view that started it, such as a print being drawn
// and sent: a close of the window or a restart lets it end before the page goes.

const underWay = new Set<Promise<unknown>>();

/** Keeps `work` among the work under way until it settles; answers `work` itself. */
export function keepUntilDone<T>(work: Promise<T>): Promise<T> {
  underWay.add(work);
  const done = () => underWay.delete(work);
  work.then(done, done);
  return work;
}

/**
 * Resolves true once all the work under way now has settled, or false when some is still under way
 * after `longestMs`.
 */
export function workSettledWithin(longestMs: number): Promise<boolean> {
  if (underWay.size === 0) return Promise.resolve(true);
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), longestMs);
    void Promise.allSettled([...underWay]).then(() => {
      clearTimeout(timer);
      resolve(true);
    });
  });
}
