// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StyledSelect, type StyledSelectItem } from "./StyledSelect";

// What the component kit's list asks of the page that jsdom leaves out.
beforeAll(() => {
  Element.prototype.scrollIntoView = () => {};
  Element.prototype.hasPointerCapture = () => false;
  Element.prototype.releasePointerCapture = () => {};
});
afterEach(cleanup);

const items: StyledSelectItem[] = [
  { value: "one", label: "First" },
  { value: "two", label: "Second", description: "A line" },
  { value: "three", label: "Third", description: ["Line A", "Line B"] },
];

function openList() {
  act(() => {
    fireEvent.keyDown(screen.getByRole("combobox"), { key: "ArrowDown" });
  });
  return screen.getByRole("listbox");
}

describe("StyledSelect", () => {
  it.each([
    ["an entry's value, not its label", "two"],
    ["a value that no entry has", "gone printer"],
    ["an empty value", ""],
  ])("shows %s on the closed button", (_, value) => {
    render(<StyledSelect items={items} value={value} onChange={() => {}} />);
    expect(screen.getByRole("combobox").querySelector(".styled-select-value")!.textContent).toBe(value + " ");
  });

  it("lists every label with its description lines and marks the chosen entry", () => {
    render(<StyledSelect items={items} value="three" onChange={() => {}} />);
    const list = openList();
    const options = Array.from(list.querySelectorAll("[role=option]"));
    expect(options.map((option) => option.textContent)).toEqual([
      "First",
      "SecondA line",
      "ThirdLine ALine B",
    ]);
    expect(options.map((option) => option.getAttribute("data-state"))).toEqual([
      "unchecked",
      "unchecked",
      "checked",
    ]);
    expect(options[2].querySelectorAll(".styled-select-description > div")).toHaveLength(2);
  });

  it("hands the chosen entry's value to onChange", () => {
    const onChange = vi.fn();
    render(<StyledSelect items={items} value="one" onChange={onChange} />);
    openList();
    act(() => {
      fireEvent.keyDown(screen.getByRole("option", { name: "Second" }), { key: "Enter" });
    });
    expect(onChange).toHaveBeenCalledExactlyOnceWith("two");
  });

  // Each key goes to the entry that has the focus when it arrives, with no wait between keys, as
  // keys typed ahead reach a busy page.
  it.each([
    ["two arrows down", "one", ["ArrowDown", "ArrowDown"], "three"],
    ["an arrow past the last entry", "two", ["ArrowDown", "ArrowDown"], "three"],
    ["two arrows up", "three", ["ArrowUp", "ArrowUp"], "one"],
    ["down and back up", "one", ["ArrowDown", "ArrowDown", "ArrowUp"], "two"],
  ])("Enter after %s picks the entry the keys reach", (_, value, keys, picked) => {
    const onChange = vi.fn();
    render(<StyledSelect items={items} value={value} onChange={onChange} />);
    openList();
    act(() => {
      screen.getByRole("option", { selected: true }).focus();
      for (const key of keys) fireEvent.keyDown(document.activeElement!, { key });
      fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    });
    expect(onChange).toHaveBeenCalledExactlyOnceWith(picked);
  });

  // A value that no entry has opens the list with the focus on the list itself.
  it.each([
    ["ArrowDown", "one"],
    ["ArrowUp", "three"],
  ])("from a list opened with no entry focused, %s goes to %s", (key, picked) => {
    const onChange = vi.fn();
    render(<StyledSelect items={items} value="gone printer" onChange={onChange} />);
    const list = openList();
    act(() => {
      list.focus();
      fireEvent.keyDown(list, { key });
      fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    });
    expect(onChange).toHaveBeenCalledExactlyOnceWith(picked);
  });
});
