// @vitest-environment jsdom
import { act, fireEvent, render } from "@testing-library/react";
import { CheckBox } from "./CheckBox";
import { ProgressRing } from "./ProgressRing";

/** Animation frames run only when the test says so, at the times it names. */
function fakeFrames() {
  let next = 1;
  const pending = new Map<number, FrameRequestCallback>();
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => {
    pending.set(next, callback);
    return next++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => pending.delete(id));
  return {
    pending,
    run(time: number) {
      const callbacks = [...pending.values()];
      pending.clear();
      act(() => callbacks.forEach((callback) => callback(time)));
    },
  };
}

afterEach(() => vi.unstubAllGlobals());

const numbers = (text: string | null) =>
  (text ?? "")
    .split(/[\s,]+/)
    .filter(Boolean)
    .map(Number);

function expectPoints(text: string | null, expected: number[]) {
  const actual = numbers(text);
  expect(actual).toHaveLength(expected.length);
  actual.forEach((value, at) => expect(value).toBeCloseTo(expected[at], 6));
}

describe("CheckBox", () => {
  it("draws a row's box: drawing 22 across, box, hover ring and tick where they belong", () => {
    const { container } = render(<CheckBox checked={false} size={18} strokeWidth={1.5} />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("class")).toContain("item-checkbox");
    expect([svg.getAttribute("width"), svg.getAttribute("viewBox")]).toEqual(["22", "0 0 22 22"]);
    expect(svg.querySelector("title")!.textContent).toBe("Check box");
    const [box, ring] = svg.querySelectorAll("rect");
    expect(["x", "y", "width", "rx", "stroke"].map((name) => box.getAttribute(name))).toEqual([
      "2.75",
      "2.75",
      "16.5",
      "4",
      "#e6e6e6",
    ]);
    expect(["x", "width", "stroke-width", "stroke-opacity"].map((name) => ring.getAttribute(name))).toEqual([
      "2",
      "18",
      "3",
      "0.2",
    ]);
    expectPoints(svg.querySelector("polyline")!.getAttribute("points"), [7.7, 12.1, 9.9, 14.3, 14.3, 8.8]);
  });

  it("draws the tick on over 0.3 s when checked, removes it at once when unchecked", () => {
    const { container, rerender } = render(<CheckBox checked={false} checkedColor="#fff" />);
    const tick = () => container.querySelector("polyline")!;
    const length = Number(tick().getAttribute("stroke-dasharray"));
    expect(length).toBeGreaterThan(0);
    expect(tick().getAttribute("stroke")).toBe("none");
    expect(Number(tick().style.strokeDashoffset)).toBeCloseTo(length);

    rerender(<CheckBox checked={true} checkedColor="#fff" />);
    expect(tick().getAttribute("stroke")).toBe("#fff");
    expect(Number(tick().style.strokeDashoffset)).toBe(0);
    expect(tick().style.transition).toBe("stroke-dashoffset 0.3s ease-in-out");
    expect(container.querySelectorAll("rect")[1].getAttribute("stroke")).toBe("#fff");

    rerender(<CheckBox checked={false} checkedColor="#fff" />);
    expect(tick().getAttribute("stroke")).toBe("none");
    expect(tick().style.transition).toBe("none");
    expect(Number(tick().style.strokeDashoffset)).toBeCloseTo(length);
  });

  it("shows the tick of a box drawn checked at once and hands clicks to onChange", () => {
    const onChange = vi.fn();
    const { container } = render(<CheckBox checked={true} onChange={onChange} />);
    expect(Number(container.querySelector("polyline")!.style.strokeDashoffset)).toBe(0);
    fireEvent.click(container.querySelector("svg")!);
    expect(onChange).toHaveBeenCalledWith(expect.objectContaining({ type: "click" }));
  });
});

/** The value a ring shows: 0 without slice or tick, 1 with the tick, else its slice's angle. */
function shownValue(container: HTMLElement): number {
  if (container.querySelector("polyline")) return 1;
  const slice = container.querySelector("path");
  if (!slice) return 0;
  const [cx, cy, x, y] = numbers(slice.getAttribute("d")!.replace(/[MLAZ]/g, " "));
  const degrees = (Math.atan2(x - cx, cy - y) * 180) / Math.PI;
  return (degrees < 0 ? degrees + 360 : degrees) / 360;
}

describe("ProgressRing", () => {
  it.each([
    [1.5, 1],
    [-0.2, 0],
    [0.25, 0.25],
  ])("shows %s as %s", (progress, shown) => {
    const { container } = render(<ProgressRing progress={progress} />);
    expect(shownValue(container)).toBeCloseTo(shown, 6);
  });

  it.each([
    [0.25, 0, [16.25, 11]],
    [0.5, 0, [11, 16.25]],
    [0.75, 1, [5.75, 11]],
  ])(
    "draws %s with the large-arc flag %s, growing clockwise from twelve o'clock",
    (progress, largeArc, end) => {
      // A row's ring: size 18, stroke 1.5, so centre (11, 11) and pie radius 8.25 - 3 = 5.25.
      const { container } = render(<ProgressRing progress={progress} size={18} strokeWidth={1.5} />);
      const [cx, cy, x, y, rx, ry, rotation, large, sweep, topX, topY] = numbers(
        container
          .querySelector("path")!
          .getAttribute("d")!
          .replace(/[MLAZ]/g, " "),
      );
      expect([cx, cy, rx, ry, rotation, large, sweep]).toEqual([11, 11, 5.25, 5.25, 0, largeArc, 0]);
      expect([x, y, topX, topY].map((value) => Math.round(value * 1e6) / 1e6)).toEqual([...end, 11, 5.75]);
    },
  );

  it("draws a row's ring with radius 8.25 and halo 10.25 in the outer colour, the slice in the progress colour", () => {
    const { container } = render(
      <ProgressRing
        progress={0.5}
        size={18}
        strokeWidth={1.5}
        outerCircleColor="#d1d5db"
        progressColor="#9ca3af"
      />,
    );
    const [ring, halo] = container.querySelectorAll("circle");
    expect([ring.getAttribute("r"), halo.getAttribute("r")]).toEqual(["8.25", "10.25"]);
    expect([ring, halo].map((circle) => circle.getAttribute("stroke"))).toEqual(["#d1d5db", "#d1d5db"]);
    expect(container.querySelector("path")!.getAttribute("fill")).toBe("#9ca3af");
  });

  it("draws a complete ring with the tick, ring and halo in the progress colour", () => {
    const { container } = render(
      <ProgressRing progress={1} outerCircleColor="#d1d5db" progressColor="#9ca3af" />,
    );
    expect(container.querySelector("path")).toBeNull();
    expect(
      [...container.querySelectorAll("circle, polyline")].map((shape) => shape.getAttribute("stroke")),
    ).toEqual(["#9ca3af", "#9ca3af", "#9ca3af"]);
  });

  it("moves linearly over 500 ms from the value shown at its first frame, then shows the tick", () => {
    const frames = fakeFrames();
    const { container, rerender } = render(<ProgressRing progress={0.25} />);
    rerender(<ProgressRing progress={1} />);
    frames.run(1000);
    expect(shownValue(container)).toBeCloseTo(0.25, 6);
    frames.run(1250);
    expect(shownValue(container)).toBeCloseTo(0.625, 6);
    frames.run(1500);
    expect(shownValue(container)).toBe(1);
    expect(frames.pending.size).toBe(0);
  });

  it("starts a new target from the value shown at that moment", () => {
    const frames = fakeFrames();
    const { container, rerender } = render(<ProgressRing progress={0} />);
    rerender(<ProgressRing progress={1} />);
    frames.run(0);
    frames.run(250);
    expect(shownValue(container)).toBeCloseTo(0.5, 6);
    rerender(<ProgressRing progress={0.25} />);
    expect(frames.pending.size).toBe(1); // the old animation's frame was cancelled
    frames.run(400);
    expect(shownValue(container)).toBeCloseTo(0.5, 6);
    frames.run(650);
    expect(shownValue(container)).toBeCloseTo(0.375, 6);
  });

  it("draws an unknown progress empty and the first known value at once", () => {
    const frames = fakeFrames();
    const { container, rerender } = render(<ProgressRing progress={null} />);
    expect(shownValue(container)).toBe(0);
    rerender(<ProgressRing progress={0.75} />);
    expect(shownValue(container)).toBeCloseTo(0.75, 6);
    expect(frames.pending.size).toBe(0);
    rerender(<ProgressRing progress={0.25} />);
    frames.run(0);
    frames.run(250);
    expect(shownValue(container)).toBeCloseTo(0.5, 6);
  });

  it("cancels its pending frame when removed", () => {
    const frames = fakeFrames();
    const { rerender, unmount } = render(<ProgressRing progress={0} />);
    rerender(<ProgressRing progress={0.5} />);
    expect(frames.pending.size).toBe(1);
    unmount();
    expect(frames.pending.size).toBe(0);
  });
});
