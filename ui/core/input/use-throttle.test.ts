// @vitest-environment jsdom
import { cleanup, renderHook } from "@testing-library/react";
import { useThrottle } from "./use-throttle";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function throttled(interval = 16) {
  const callback = vi.fn();
  const hook = renderHook(({ fn }) => useThrottle(fn, interval), { initialProps: { fn: callback } });
  return { callback, hook, call: (...args: unknown[]) => hook.result.current(...args) };
}

describe("useThrottle", () => {
  it("passes the first call of a burst at once and the newest one interval after the last call", () => {
    const { callback, call } = throttled();
    call(1);
    vi.advanceTimersByTime(5);
    call(2);
    vi.advanceTimersByTime(5);
    call(3);
    expect(callback.mock.calls).toEqual([[1]]);
    vi.advanceTimersByTime(5);
    expect(callback.mock.calls).toEqual([[1]]);
    vi.advanceTimersByTime(1);
    expect(callback.mock.calls).toEqual([[1], [3]]);
  });

  it.each([
    [15, [[1]]],
    [16, [[1], [2]]],
  ])("passes a call %i ms after the last one at once only from one interval on", (wait, calls) => {
    const { callback, call } = throttled();
    call(1);
    vi.advanceTimersByTime(wait);
    call(2);
    expect(callback.mock.calls).toEqual(calls);
  });

  it("gives one call per interval during a steady stream, ending with the last", () => {
    const { callback, call } = throttled();
    for (let step = 0; step < 10; step++) {
      call(step);
      vi.advanceTimersByTime(4);
    }
    vi.runAllTimers();
    // Fired at 0, 16, 32 and 48 ms with the newest call of each interval.
    expect(callback.mock.calls).toEqual([[0], [3], [7], [9]]);
  });

  it("keeps its identity while the callback does, and drops a pending call on unmount", () => {
    const { callback, hook, call } = throttled();
    const first = hook.result.current;
    hook.rerender({ fn: callback });
    expect(hook.result.current).toBe(first);
    call(1);
    call(2);
    hook.unmount();
    vi.runAllTimers();
    expect(callback.mock.calls).toEqual([[1]]);
  });
});
