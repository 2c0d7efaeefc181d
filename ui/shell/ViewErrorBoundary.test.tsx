// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { ViewErrorBoundary } from "./ViewErrorBoundary";

afterEach(cleanup);

let failing = true;

function Column() {
  if (failing) throw new Error("[MobX] Cycle detected in computation Item.progression");
  return <p>columns</p>;
}

it("shows what failed in place of the failing view, and leads back once reset", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const reset = vi.fn(() => (failing = false));
  function Window() {
    const [clicks, setClicks] = useState(0);
    return (
      <>
        <button onClick={() => setClicks(clicks + 1)}>outside {clicks}</button>
        <ViewErrorBoundary onReset={reset}>
          <Column />
        </ViewErrorBoundary>
      </>
    );
  }
  render(<Window />);
  expect(screen.getByRole("alert").textContent).toContain(
    "The document cannot be shown[MobX] Cycle detected in computation Item.progression",
  );
  // The rest of the window still works.
  fireEvent.click(screen.getByText("outside 0"));
  expect(screen.getByText("outside 1")).toBeDefined();
  fireEvent.click(screen.getByText("Back to the start screen"));
  expect(reset).toHaveBeenCalledTimes(1);
  expect(screen.queryByRole("alert")).toBeNull();
  expect(screen.getByText("columns")).toBeDefined();
  vi.restoreAllMocks();
});
