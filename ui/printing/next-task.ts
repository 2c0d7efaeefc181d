// Long work split into tasks of its own, so that input and frames come in between.
import { nextTask as coreNextTask } from "../core/model/slices";

interface TaskScheduler {
  postTask(task: () => void, options: { signal?: AbortSignal }): Promise<void>;
}

function abortError(): DOMException {
  return new DOMException("The drawing was given up", "AbortError");
}

/** Resolves in a task of its own; rejects with an "AbortError" once `signal` is aborted. */
export function nextTask(signal?: AbortSignal): Promise<void> {
  const { scheduler } = globalThis as { scheduler?: Partial<TaskScheduler> };
  if (typeof scheduler?.postTask === "function") return scheduler.postTask(() => {}, { signal });
  return coreNextTask().then(() => {
    if (signal?.aborted) throw abortError();
  });
}

/** Longest wait for a frame: a hidden window makes none, and the work must go on all the same. */
const FRAME_WAIT_MS = 100;

/**
 * Resolves in a task after the next frame has been made, so that what was just rendered is on
 * screen before the work that follows; rejects as `nextTask` does.
 */
export function afterNextFrame(signal?: AbortSignal): Promise<void> {
  if (typeof requestAnimationFrame !== "function") return nextTask(signal);
  return new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, FRAME_WAIT_MS);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      resolve();
    });
  }).then(() => nextTask(signal));
}

/** Whether a failure is the give-up of `nextTask` or `afterNextFrame`. */
export function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === "AbortError";
}
