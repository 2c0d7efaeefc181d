import { afterEach, describe, expect, it, vi } from "vitest";
import { keepUntilDone, workSettledWithin } from "./work-under-way";

describe("work under way", { timeout: 5000 }, () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    ["resolves", (finish: { resolve: () => void; reject: (error: Error) => void }) => finish.resolve()],
    [
      "rejects",
      (finish: { resolve: () => void; reject: (error: Error) => void }) => finish.reject(new Error("x")),
    ],
  ])("waits for a piece of work that %s, and then for nothing", async (_, end) => {
    let finish!: { resolve: () => void; reject: (error: Error) => void };
    const work = keepUntilDone(new Promise<void>((resolve, reject) => (finish = { resolve, reject })));
    work.catch(() => {});
    let settled: boolean | null = null;
    const waited = workSettledWithin(60_000).then((answer) => (settled = answer));
    await Promise.resolve();
    expect(settled).toBeNull();
    end(finish);
    await waited;
    expect(settled).toBe(true);
    await expect(workSettledWithin(0)).resolves.toBe(true);
  });

  it("answers false once the longest wait is over while work is still under way", async () => {
    vi.useFakeTimers();
    let finish!: () => void;
    keepUntilDone(new Promise<void>((resolve) => (finish = resolve)));
    const waited = workSettledWithin(4000);
    await vi.advanceTimersByTimeAsync(4000);
    await expect(waited).resolves.toBe(false);
    finish();
    await vi.advanceTimersByTimeAsync(0);
    await expect(workSettledWithin(4000)).resolves.toBe(true);
  });
});
