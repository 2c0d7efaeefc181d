/** How long a hidden window, which paints no frames, holds the work back. */
const hiddenWindowWait = 200;

/**
 * Resolves once the next frame has been painted: after the next animation frame's callbacks,
 * in the task that follows them, so that work started then never delays the frame of what came
 * before. A window that paints nothing (hidden, minimized) resolves it after a short wait.
 */
export function afterNextFrame(): Promise<void> {
  return new Promise((resolve) => {
    const fallback = setTimeout(resolve, hiddenWindowWait);
    const next = () => {
      clearTimeout(fallback);
      setTimeout(resolve, 0);
    };
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(next);
    else next();
  });
}
