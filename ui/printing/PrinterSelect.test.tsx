// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { settle } from "../core/testing/store";
import { FakeHost } from "../documents/testing/fake-host";
import { PrinterSelect } from "./PrinterSelect";

const host = new FakeHost();

beforeAll(() => {
  Element.prototype.scrollIntoView = () => {};
  Element.prototype.hasPointerCapture = () => false;
  Element.prototype.releasePointerCapture = () => {};
});

beforeEach(() => {
  host.calls.length = 0;
  host.printers = [{ name: "Kitchen", state: "READY", is_default: false }];
});

afterEach(cleanup);

/** Mounts the select for `opening` and answers the printers its open list shows. */
async function shownPrinters(opening: object): Promise<string[]> {
  const view = render(<PrinterSelect value="" onChange={() => {}} opening={opening} />);
  await act(settle);
  fireEvent.keyDown(screen.getByRole("combobox"), { key: "ArrowDown" });
  const names = screen.getAllByRole("option").map((option) => option.textContent ?? "");
  view.unmount();
  return names;
}

describe("the printer select", () => {
  it("asks the host once per opening, also when it is mounted again in that opening", async () => {
    const first = {};
    expect(await shownPrinters(first)).toEqual(["Kitchen"]);
    host.printers = [...host.printers, { name: "Bar", state: "READY", is_default: true }];
    expect(await shownPrinters(first)).toEqual(["Kitchen"]);
    expect(host.callsOf("get_all_printers")).toHaveLength(1);
    // A new opening shows the spooler's list of its moment.
    expect(await shownPrinters({})).toEqual(["Kitchen", "Bar"]);
    expect(host.callsOf("get_all_printers")).toHaveLength(2);
  });
});
