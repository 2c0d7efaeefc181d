import { whenIdle } from "./when-idle";

// The engine's scheduler by hand: posted tasks wait until the test runs them.
describe("an idle moment", () => {
  let posted: { task: () => void; priority: unknown }[];

  beforeEach(() => {
    posted = [];
    vi.useFakeTimers();
    vi.stubGlobal("scheduler", {
      postTask: (task: () => void, options: { priority?: unknown }) => {
        posted.push({ task, priority: options.priority });
        return Promise.resolve();
      },
    });
  });

  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it.each([
    ["once its task of the lowest priority runs", () => posted[0].task(), 0],
    ["after 200 ms in a page where nothing else ever stops waiting", () => {}, 200],
  ])("comes %s", async (_, act, elapsed) => {
    let came = false;
    void whenIdle().then(() => (came = true));
    expect(posted.map((entry) => entry.priority)).toEqual(["background"]);
    act();
    await vi.advanceTimersByTimeAsync(elapsed === 0 ? 0 : elapsed - 1);
    expect(came).toBe(elapsed === 0);
    await vi.advanceTimersByTimeAsync(1);
    expect(came).toBe(true);
  });
});
