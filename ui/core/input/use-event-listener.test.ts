// @vitest-environment jsdom
import { cleanup, renderHook } from "@testing-library/react";
import { useEventListener } from "./use-event-listener";

afterEach(cleanup);

describe("useEventListener", () => {
  it("calls the handler of the latest render without reinstalling, and stops on unmount", () => {
    const adds = vi.spyOn(window, "addEventListener");
    const first = vi.fn();
    const second = vi.fn();
    const { rerender, unmount } = renderHook(({ handler }) => useEventListener("mouseup", handler), {
      initialProps: { handler: first },
    });
    rerender({ handler: second });
    window.dispatchEvent(new MouseEvent("mouseup"));
    expect([first.mock.calls.length, second.mock.calls.length]).toEqual([0, 1]);
    expect(adds.mock.calls.filter(([name]) => name === "mouseup")).toHaveLength(1);
    unmount();
    window.dispatchEvent(new MouseEvent("mouseup"));
    expect(second).toHaveBeenCalledTimes(1);
    adds.mockRestore();
  });

  it("moves to a new target", () => {
    const handler = vi.fn();
    const [a, b] = [document.createElement("div"), document.createElement("div")];
    const { rerender } = renderHook(({ target }) => useEventListener("click", handler, target), {
      initialProps: { target: a as EventTarget },
    });
    rerender({ target: b });
    a.dispatchEvent(new MouseEvent("click"));
    b.dispatchEvent(new MouseEvent("click"));
    expect(handler).toHaveBeenCalledTimes(1);
  });

  it("refuses a target that cannot take listeners", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => renderHook(() => useEventListener("click", () => undefined, {} as EventTarget))).toThrow(
      "Element does not support addEventListener",
    );
    vi.restoreAllMocks();
  });
});
