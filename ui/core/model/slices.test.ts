import { afterNextFrame, isAbort, nextTask } from "./slices";

// The waits for a frame and a task that long work and the saves run after, on an engine without
// background tasks (as here): what the print dialog's drawing and the automatic save rely on.

let frames: FrameRequestCallback[];

beforeEach(() => {
  vi.useFakeTimers();
  frames = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** How the promise has settled so far: "pending", "resolved", "aborted" or "failed". */
function watch(promise: Promise<void>): () => string {
  let state = "pending";
  promise.then(
    () => (state = "resolved"),
    (error: unknown) => (state = isAbort(error) ? "aborted" : "failed"),
  );
  return () => state;
}

/** Lets `ms` pass, the tasks due meanwhile run. */
const pass = (ms: number) => vi.advanceTimersByTimeAsync(ms);

describe("afterNextFrame", () => {
  it("waits for the frame, then for a task after it", async () => {
    const state = watch(afterNextFrame());
    await pass(50);
    expect(state()).toBe("pending");
    frames.shift()!(0);
    // The frame's own callbacks and microtasks run before the work.
    for (let turn = 0; turn < 5; turn++) await Promise.resolve();
    expect(state()).toBe("pending");
    await pass(1);
    expect(state()).toBe("resolved");
  });

  it("goes on after 100 ms in a window that paints no frame", async () => {
    const state = watch(afterNextFrame());
    await pass(99);
    expect(state()).toBe("pending");
    await pass(2);
    expect(state()).toBe("resolved");
  });

  it.each([
    ["nextTask", (signal: AbortSignal) => nextTask(signal)],
    ["afterNextFrame", (signal: AbortSignal) => afterNextFrame(signal)],
  ])("%s gives up once its signal is aborted", async (_name, wait) => {
    const abort = new AbortController();
    const state = watch(wait(abort.signal));
    abort.abort();
    frames.shift()?.(0);
    await pass(1);
    expect(state()).toBe("aborted");
  });
});
