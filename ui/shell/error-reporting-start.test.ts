// @vitest-environment jsdom
import { startErrorReportingWhenIdle } from "./error-reporting-start";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function raise(error: unknown) {
  dispatchEvent(new ErrorEvent("error", { error, message: String(error) }));
}

function reject(reason: unknown) {
  const event = new Event("unhandledrejection") as Event & { reason: unknown };
  event.reason = reason;
  dispatchEvent(event);
}

/** A scheduler that keeps the background tasks posted to it, to be run by the test. */
function keptBackgroundTasks(): (() => void)[] {
  const posted: (() => void)[] = [];
  vi.stubGlobal("scheduler", {
    postTask: (task: () => void, options: { priority: string }) => {
      expect(options.priority).toBe("background");
      posted.push(task);
    },
  });
  return posted;
}

describe("starting the error reporter when the page is idle", () => {
  it("starts it in a background task after a second and hands it the errors raised before", async () => {
    const posted = keptBackgroundTasks();
    const init = vi.fn();
    const started = startErrorReportingWhenIdle(async () => ({ initErrorReporting: init }));
    const thrown = new Error("thrown while the page started");
    raise(thrown);
    await vi.advanceTimersByTimeAsync(999);
    reject("rejected while the page started");
    // A page idle for a moment as it starts does not start the reporter yet.
    expect(posted).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(posted).toHaveLength(1);
    expect(init).not.toHaveBeenCalled();
    posted[0]();
    await started;
    expect(init.mock.calls).toEqual([[[thrown, "rejected while the page started"]]]);
  });

  it("starts it after a few seconds in a page that is never idle, once", async () => {
    const posted = keptBackgroundTasks();
    const init = vi.fn();
    const started = startErrorReportingWhenIdle(async () => ({ initErrorReporting: init }));
    await vi.advanceTimersByTimeAsync(3000);
    await started;
    expect(init).toHaveBeenCalledTimes(1);
    posted[0]();
    await vi.advanceTimersByTimeAsync(0);
    expect(init).toHaveBeenCalledTimes(1);
  });

  it("starts it after a second where the engine has no background tasks", async () => {
    vi.stubGlobal("scheduler", undefined);
    const init = vi.fn();
    const started = startErrorReportingWhenIdle(async () => ({ initErrorReporting: init }));
    await vi.advanceTimersByTimeAsync(1000);
    await started;
    expect(init.mock.calls).toEqual([[[]]]);
  });

  it("warns when the reporter cannot load", async () => {
    vi.stubGlobal("scheduler", undefined);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const started = startErrorReportingWhenIdle(() => Promise.reject(new Error("no chunk")));
    await vi.advanceTimersByTimeAsync(1000);
    await started;
    expect(warn).toHaveBeenCalledWith("The error reporter could not start:", new Error("no chunk"));
  });
});
