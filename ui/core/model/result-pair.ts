/** (error, none) on failure, (null, result) on success. */
export type ResultPair<T> = readonly [error: unknown, result: undefined] | readonly [error: null, result: T];

function failure(error: unknown): readonly [unknown, undefined] {
  // A thrown null would read as success; give it a real error.
  return [error ?? new Error(String(error)), undefined];
}

/** Runs `f` and turns its result or failure into a pair; never throws. */
export function tryCatch<T>(f: () => T): ResultPair<T> {
  try {
    return [null, f()];
  } catch (error) {
    return failure(error);
  }
}

/** Waits for `f` and turns its outcome into a pair; never rejects. */
export async function tryCatchAsync<T>(f: () => Promise<T>): Promise<ResultPair<T>> {
  try {
    return [null, await f()];
  } catch (error) {
    return failure(error);
  }
}
