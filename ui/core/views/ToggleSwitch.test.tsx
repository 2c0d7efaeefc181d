// @vitest-environment jsdom
import { fireEvent, render, screen } from "@testing-library/react";
import { ToggleSwitch } from "./ToggleSwitch";

describe("ToggleSwitch", () => {
  it.each([
    [false, "unchecked", true],
    [true, "checked", false],
  ])("drawn checked=%s shows %s and asks for %s when clicked", (checked, state, asked) => {
    const onChange = vi.fn();
    render(<ToggleSwitch checked={checked} onChange={onChange} />);
    const toggle = screen.getByRole("switch");
    expect(toggle.getAttribute("aria-checked")).toBe(String(checked));
    expect(toggle.dataset.state).toBe(state);
    fireEvent.click(toggle);
    expect(onChange).toHaveBeenCalledExactlyOnceWith(asked);
    // Controlled: the click alone does not move the switch.
    expect(toggle.dataset.state).toBe(state);
    expect(toggle.querySelector(".toggle-switch-thumb")!.getAttribute("data-state")).toBe(state);
  });

  it("moves when its owner changes checked", () => {
    const { rerender } = render(<ToggleSwitch checked={false} onChange={() => {}} />);
    rerender(<ToggleSwitch checked={true} onChange={() => {}} />);
    const toggle = screen.getByRole("switch");
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    expect(toggle.querySelector(".toggle-switch-thumb")!.getAttribute("data-state")).toBe("checked");
  });

  it("is named by a label that points at its id", () => {
    render(
      <>
        <label htmlFor="consent">Send reports</label>
        <ToggleSwitch id="consent" checked={false} onChange={() => {}} />
      </>,
    );
    expect(screen.getByRole("switch", { name: "Send reports" })).toBeTruthy();
  });
});
