// @vitest-environment jsdom
import { startErrorReportingWhenIdle } from "./error-reporting-start";

afterEach(() => {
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

describe("starting the error reporter when the page is idle", () => {
  it("starts it in a background task and hands it the errors raised before, once", async () => {
    const posted: (() => void)[] = [];
    vi.stubGlobal("scheduler", {
      postTask: (task: () => void, options: { priority: string }) => {
        expect(options.priority).toBe("background");
        posted.push(task);
      },
    });
    const init = vi.fn();
    const started = startErrorReportingWhenIdle(async () => ({ initErrorReporting: init }));
    const thrown = new Error("thrown while the page started");
    raise(thrown);
    reject("rejected while the page started");
    expect(init).not.toHaveBeenCalled();
    expect(posted).toHaveLength(1);
    posted[0]();
    await started;
    expect(init.mock.calls).toEqual([[[thrown, "rejected while the page started"]]]);
  });

  it("starts it in a plain task where the engine has no background tasks", async () => {
    vi.stubGlobal("scheduler", undefined);
    const init = vi.fn();
    await startErrorReportingWhenIdle(async () => ({ initErrorReporting: init }));
    expect(init.mock.calls).toEqual([[[]]]);
  });

  it("warns when the reporter cannot load", async () => {
    vi.stubGlobal("scheduler", undefined);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await startErrorReportingWhenIdle(() => Promise.reject(new Error("no chunk")));
    expect(warn).toHaveBeenCalledWith("The error reporter could not start:", new Error("no chunk"));
  });
});
