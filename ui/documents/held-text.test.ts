import type { DocumentTextReader } from "../core/model/document-text-reader";
import { HeldText } from "./held-text";

// Background tasks by hand, and a clock that the reader's work moves on.
let tasks: (() => void)[] = [];
let clock = 0;

beforeEach(() => {
  tasks = [];
  clock = 0;
  vi.stubGlobal("scheduler", { postTask: (task: () => void) => tasks.push(task) });
  vi.spyOn(performance, "now").mockImplementation(() => clock);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** A reader that notes each slice and takes `sliceMs` of the clock for it. */
function timedReader(sliceMs: number) {
  const slices: string[] = [];
  const reader = {
    add(slice: string) {
      slices.push(slice);
      clock += sliceMs;
    },
  } as unknown as DocumentTextReader;
  return { reader, slices };
}

describe("a held text", () => {
  it.each([
    ["quick slices share a task until its time is spent", 5, 3],
    ["a slice longer than a task's time has a task of its own", 20, 1],
  ])("reads in background tasks once the rows show: %s", async (_, sliceMs, perTask) => {
    const { reader, slices } = timedReader(sliceMs);
    let shown = false;
    const held = new HeldText(reader, () => shown);
    const text = "x".repeat(HeldText.firstSliceLength + 10 * HeldText.sliceLength + 7);
    held.add(text.slice(0, 100));
    shown = true;
    held.add(text.slice(100));
    // The first slice went at once, for the first rows.
    expect(slices).toHaveLength(1);
    const readAll = held.readAll();
    const perTaskRead: number[] = [];
    while (tasks.length > 0) {
      const before = slices.length;
      tasks.shift()!();
      perTaskRead.push(slices.length - before);
    }
    await readAll;
    expect(slices.join("")).toBe(text);
    expect(perTaskRead.slice(0, -1).every((count) => count === perTask)).toBe(true);
    expect(perTaskRead.reduce((sum, count) => sum + count, 0)).toBe(slices.length - 1);
  });
});
