/** Runs `task` after every other kind of task, where the engine can; false where it cannot. */
export function inBackground(task: () => void): boolean {
  const { scheduler } = globalThis as {
    scheduler?: { postTask?: (task: () => void, options: object) => unknown };
  };
  if (typeof scheduler?.postTask !== "function") return false;
  scheduler.postTask(task, { priority: "background" });
  return true;
}
