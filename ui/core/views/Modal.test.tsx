// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { settle } from "../testing/store";
import { Modal } from "./Modal";
import { StyledSelect } from "./StyledSelect";

// What the component kit's list asks of the page that jsdom leaves out.
beforeAll(() => {
  Element.prototype.scrollIntoView = () => {};
  Element.prototype.hasPointerCapture = () => false;
  Element.prototype.releasePointerCapture = () => {};
});
afterEach(cleanup);

// The dialog's box on screen: jsdom lays nothing out.
const box = { left: 100, top: 50, right: 500, bottom: 350 };

function renderDialog() {
  const onClose = vi.fn();
  render(
    <Modal open onClose={onClose} icon="print" title="Print" description="What it does">
      <StyledSelect items={[{ value: "one", label: "First" }]} value="one" onChange={() => {}} />
    </Modal>,
  );
  const dialog = screen.getByRole("dialog");
  dialog.getBoundingClientRect = () => DOMRect.fromRect({ x: box.left, y: box.top, width: 400, height: 300 });
  return onClose;
}

/**
 * A press at a point of the window as the page gets it while the kit's list is open: the list
 * takes pointer events from everything else, so the press lands on the page's root.
 */
function pressAt(x: number, y: number) {
  act(() => {
    document.documentElement.dispatchEvent(
      new MouseEvent("pointerdown", { bubbles: true, clientX: x, clientY: y }),
    );
    document.documentElement.dispatchEvent(
      new MouseEvent("pointerup", { bubbles: true, clientX: x, clientY: y }),
    );
    document.documentElement.dispatchEvent(
      new MouseEvent("click", { bubbles: true, clientX: x, clientY: y }),
    );
  });
}

describe("the modal dialog", () => {
  it.each([
    ["its title", 150, 60, false],
    ["its middle", 300, 200, false],
    ["its bottom right corner", 499, 349, false],
    ["beside it", 550, 200, true],
    ["above it", 300, 20, true],
  ])(
    "while a select's list is open, a press on %s closes the dialog only outside its box",
    async (_, x, y, closes) => {
      const onClose = renderDialog();
      fireEvent.keyDown(screen.getByRole("combobox"), { key: "ArrowDown" });
      expect(screen.getByRole("listbox")).toBeTruthy();
      // The kit hears presses outside its list from the task after it opened.
      await act(settle);
      pressAt(x, y);
      expect(onClose).toHaveBeenCalledTimes(closes ? 1 : 0);
    },
  );
});
