// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { settle } from "../core/testing/store";
import { createStore } from "../core/testing/store";
import { renderWithStore } from "../core/testing/render";
import { buildTree, idsOf, type TreeSpec } from "../core/testing/tree";
import { FakeHost } from "../documents/testing/fake-host";
import { PrintDialog, printDialogContent } from "./PrintDialog";
import { buildPrintItems, PRINT_OPTIONS, type PrintItem } from "./print-items";
import { TicketRenderer } from "./ticket-renderer";
import { InProcessWorker, type TokenStrip } from "./testing/in-process-worker";
import { sentJobBytes } from "./testing/sent-job";

// jsdom draws nothing: the worker's work runs here, every ticket a strip that stands for it.
const shared = vi.hoisted(() => ({ renderer: null as unknown }));
vi.mock("./ticket-renderer", async (original) => ({
  ...(await original<typeof import("./ticket-renderer")>()),
  ticketRenderer: () => shared.renderer,
}));
let worker: InProcessWorker;

const host = new FakeHost();

beforeAll(async () => {
  // Fetched ahead, as the page does once idle.
  await printDialogContent.load();
  HTMLCanvasElement.prototype.getContext = () => null;
  Element.prototype.scrollIntoView = () => {};
  Element.prototype.hasPointerCapture = () => false;
  Element.prototype.releasePointerCapture = () => {};
});

beforeEach(() => {
  host.calls.length = 0;
  host.settings.clear();
  // A test that held the prints leaves them held.
  host.unhold("print");
  host.printers = [
    { name: "Kitchen", state: "READY", is_default: false },
    { name: "Bar", state: "PAUSED", is_default: true },
  ];
  worker = new InProcessWorker();
  shared.renderer = new TicketRenderer<TokenStrip>(worker);
});

afterEach(async () => {
  cleanup();
  await settle();
});

const tree: TreeSpec = { Groceries: { Milk: {}, Bread: {} }, Laundry: {}, Empty: { Inner: { Deep: {} } } };

async function setUp(settings: Record<string, unknown> = {}) {
  for (const [key, value] of Object.entries(settings)) host.settings.set(key, { value });
  const store = createStore();
  await act(() => store.configuration.fetchConfig());
  buildTree(store, tree);
  renderWithStore(store, <PrintDialog />);
  return store;
}

/** Opens the dialog; answers what it showed at once, read before any time passes. */
async function open(store: ReturnType<typeof createStore>, names: string[]) {
  act(() => store.ui.setPrintDialog({ isOpen: true, firstLevelItemIds: idsOf(names) }));
  const atOnce = {
    spinner: screen.queryByRole("progressbar") !== null,
    printDisabled: (printButton() as HTMLButtonElement).disabled,
  };
  await act(settle);
  return atOnce;
}

const printButton = () => screen.getByRole("button", { name: /^Print|Printing\.\.\.$/ });
// Beyond the spinner's 300 ms, with room for a loaded machine.
const eventually = (check: () => void) => waitFor(check, { timeout: 5000 });
const previewsShown = () => eventually(() => expect(screen.queryByRole("progressbar")).toBeNull());
const notices = () => screen.queryAllByRole("status").map((notice) => notice.textContent);
const lastTickets = (): PrintItem[] => worker.drawer.previews.map(([printItem]) => printItem);

/** Opens the dialog on one task and presses Print; the host holds the print until told. */
async function startHeldPrint() {
  const store = await setUp({ lastPrinter: "Kitchen", printOption: "individual" });
  await open(store, ["Laundry"]);
  await previewsShown();
  host.hold("print");
  fireEvent.click(printButton());
  // The tickets are drawn once "Printing..." is on screen, then sent.
  await eventually(() => expect(host.callsOf("print")).toHaveLength(1));
  return store;
}

describe("the print dialog", () => {
  it.each([
    ["Cancel", () => fireEvent.click(screen.getByRole("button", { name: "Cancel" }))],
    ["the head's close button", () => fireEvent.click(screen.getByRole("button", { name: "Close" }))],
    ["Escape", () => fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" })],
  ])("closes with %s and gives the document its context back", async (_, close) => {
    const store = await setUp();
    await open(store, ["Laundry"]);
    expect(store.ui.context).toBe("dialog");
    act(close);
    await act(settle);
    expect(store.ui.printDialog).toEqual({ isOpen: false });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(store.ui.context).toBe("none");
  });

  it("shows the spinner, then a preview per ticket, and prints to the stored printer", async () => {
    const store = await setUp({ lastPrinter: "Kitchen", printOption: "folder_or_task" });
    expect(await open(store, ["Groceries", "Laundry"])).toEqual({ spinner: true, printDisabled: true });
    await previewsShown();
    expect(document.querySelectorAll(".ticket-preview")).toHaveLength(2);
    expect(lastTickets().map((ticket) => ticket.title)).toEqual(["Laundry", "Groceries"]);
    expect(notices()).toEqual([]);

    fireEvent.click(printButton());
    await eventually(() => expect(store.ui.printDialog.isOpen).toBe(false));
    const [call] = host.callsOf("print");
    expect(call.args.printer).toBe("Kitchen");
    const job = sentJobBytes(call.args);
    expect([...job.subarray(0, 2)]).toEqual([0x1b, 0x40]);
  });

  it("says there is nothing to print for folders alone in the individual mode", async () => {
    const store = await setUp({ printOption: "individual" });
    await open(store, ["Groceries", "Empty"]);
    await previewsShown();
    expect(notices()).toEqual(["\u00a0Nothing to print"]);
    expect((printButton() as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    [199, []],
    [200, ["\u00a0You are about to print a large number of items."]],
  ])("with a folder of %i tasks (its title makes one line more) shows %j", async (tasks, expected) => {
    const names = Array.from({ length: tasks }, (_, i) => "T" + i);
    const store = await setUp({ printOption: "folder_or_task", printBreadcrumb: false });
    buildTree(store, { Big: Object.fromEntries(names.map((name) => [name, {}])) });
    await open(store, ["Big"]);
    await previewsShown();
    expect(notices()).toEqual(expected);
  });

  it("rebuilds the previews when the breadcrumb switch changes, and keeps it for the next opening", async () => {
    const store = await setUp({ printOption: "individual_recursive" });
    await open(store, ["Empty"]);
    await previewsShown();
    expect(lastTickets().map((ticket) => ticket.breadcrumb)).toEqual([["Empty", "Inner"]]);

    worker = new InProcessWorker();
    shared.renderer = new TicketRenderer<TokenStrip>(worker);
    fireEvent.click(screen.getByRole("switch", { name: "Print breadcrumb" }));
    expect(screen.getByRole("progressbar")).toBeTruthy();
    await eventually(() => expect(lastTickets().map((ticket) => ticket.breadcrumb)).toEqual([[]]));
    await previewsShown();
    expect(host.settings.get("printBreadcrumb")).toEqual({ value: false });

    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await open(store, ["Empty"]);
    expect(screen.getByRole("switch", { name: "Print breadcrumb" }).getAttribute("aria-checked")).toBe(
      "false",
    );
  });

  it("leaves the tickets as they are when items change while it is open", async () => {
    const store = await setUp({ printOption: "individual" });
    await open(store, ["Laundry"]);
    await previewsShown();
    const count = worker.drawer.previews.length;
    act(() =>
      store.transactions.transaction(() =>
        store.pool.getItemById(idsOf(["Laundry"])[0])!.updateText("Ironing"),
      ),
    );
    await act(settle);
    expect(worker.drawer.previews.length).toBe(count);
  });

  it("shows and uses a stored printer that is no longer listed, and keeps the list's order", async () => {
    const store = await setUp({ lastPrinter: "Gone", printOption: "individual" });
    await open(store, ["Laundry"]);
    const printer = screen.getByRole("combobox", { name: "Printer" });
    expect(printer.textContent).toBe("Gone ");
    fireEvent.keyDown(printer, { key: "ArrowDown" });
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["Kitchen", "Bar"]);
    fireEvent.keyDown(screen.getByRole("option", { name: "Bar" }), { key: "Escape" });
    await previewsShown();
    fireEvent.click(printButton());
    await eventually(() => expect(host.callsOf("print")).toHaveLength(1));
    expect(host.callsOf("print")[0].args.printer).toBe("Gone");
  });

  it("asks the host for the printers once per opening, whatever is chosen and printed in it", async () => {
    const store = await setUp({ lastPrinter: "Bar", printOption: "individual" });
    await open(store, ["Laundry"]);
    await previewsShown();
    fireEvent.keyDown(screen.getByRole("combobox", { name: "Printer" }), { key: "ArrowDown" });
    fireEvent.keyDown(screen.getByRole("option", { name: "Kitchen" }), { key: "Enter" });
    await act(settle);
    fireEvent.keyDown(screen.getByRole("combobox", { name: "Option" }), { key: "ArrowDown" });
    fireEvent.keyDown(screen.getByRole("option", { name: /^Folder or individual task \(recursive\)/ }), {
      key: "Enter",
    });
    fireEvent.click(screen.getByRole("switch", { name: "Print breadcrumb" }));
    await previewsShown();
    fireEvent.click(printButton());
    await eventually(() => expect(store.ui.printDialog.isOpen).toBe(false));
    expect(host.callsOf("print").map((call) => call.args.printer)).toEqual(["Kitchen"]);
    expect(host.callsOf("get_all_printers")).toHaveLength(1);
    await open(store, ["Laundry"]);
    expect(host.callsOf("get_all_printers")).toHaveLength(2);
  });

  /** Chooses the mode whose label starts with `label` by the keys, as in its open list. */
  const chooseMode = (label: string) => {
    fireEvent.keyDown(screen.getByRole("combobox", { name: "Option" }), { key: "ArrowDown" });
    fireEvent.keyDown(
      screen.getByRole("option", { name: new RegExp("^" + label.replace(/[()]/g, "\\$&")) }),
      {
        key: "Enter",
      },
    );
  };
  const switchBreadcrumb = () => fireEvent.click(screen.getByRole("switch", { name: "Print breadcrumb" }));

  it.each([
    [
      "a change of mode",
      "Inner",
      null as string[] | null,
      () => chooseMode("Folder or individual task (recursive)"),
      null,
    ],
    ["the breadcrumb switch", "Deep", [], switchBreadcrumb, null],
    [
      "a change of mode, with another at once after the press",
      "Inner",
      null,
      () => chooseMode("Folder or individual task (recursive)"),
      () => chooseMode("Recursive individual tasks"),
    ],
  ])(
    "keeps Print focusable while the previews are remade after %s, and pressed then prints the choices shown",
    async (_, title, breadcrumb, change, changeAfterPress) => {
      const store = await setUp({ lastPrinter: "Kitchen", printOption: "individual_recursive" });
      await open(store, ["Empty"]);
      await previewsShown();
      const release = worker.drawer.hold(title);
      change();
      const print = printButton() as HTMLButtonElement;
      expect(print.disabled).toBe(false);
      print.focus();
      expect(document.activeElement).toBe(print);
      fireEvent.click(print);
      expect(printButton().textContent).toBe("Printing...");
      changeAfterPress?.();
      await act(settle);
      release();
      await eventually(() => expect(store.ui.printDialog.isOpen).toBe(false));
      const sent = host.callsOf("print").map((call) => sentJobBytes(call.args).subarray(9).toString());
      expect(sent).toEqual([title]);
      // The switch's choice shows only in the ticket as drawn.
      const drawn = worker.drawer.prints.filter((ticket) => ticket.title === title);
      if (breadcrumb !== null) expect(drawn.map((ticket) => ticket.breadcrumb)).toContainEqual(breadcrumb);
    },
  );

  it("in a seeded run of choices changed before and after each press, every print has the tickets of the choices shown at its press", async () => {
    // A small seeded generator: the same run every time.
    let state = 20261218;
    const random = (below: number) => {
      state = (Math.imul(state, 1103515245) + 12345) >>> 0;
      return (state >>> 16) % below;
    };
    const labels = PRINT_OPTIONS.map((option) => option.label);
    const change = () => (random(3) === 0 ? switchBreadcrumb() : chooseMode(labels[random(labels.length)]));
    const store = await setUp({ lastPrinter: "Kitchen", printOption: "individual" });
    const names = ["Groceries", "Laundry"];
    for (let round = 0; round < 12; round++) {
      await open(store, names);
      await previewsShown();
      for (let changes = random(3) + 1; changes > 0; changes--) {
        change();
        if (random(2) === 0) await act(settle);
      }
      const { printOption, printBreadcrumb } = store.configuration;
      const shown = buildPrintItems(idsOf(names), printOption, printBreadcrumb, store);
      fireEvent.click(printButton());
      if (random(2) === 0) change();
      await eventually(() => expect(store.ui.printDialog.isOpen).toBe(false));
      const expected = await new TicketRenderer<TokenStrip>(new InProcessWorker())
        .start(shown, null)
        .jobBytes();
      const sent = host.callsOf("print").map((call) => [...sentJobBytes(call.args)]);
      expect(sent, `round ${round}`).toHaveLength(round + 1);
      expect(sent[round], `round ${round}: ${printOption}, breadcrumb ${printBreadcrumb}`).toEqual([
        ...expected,
      ]);
    }
  }, 60_000);

  it("stays open with the failure shown when the print fails, and prints again on another printer", async () => {
    const store = await startHeldPrint();
    expect(printButton().textContent).toBe("Printing...");
    expect((printButton() as HTMLButtonElement).disabled).toBe(true);
    vi.spyOn(console, "error").mockImplementation(() => {});
    const failure = "Could not print on Kitchen: the print system does not answer";
    await act(async () => host.refuse("print", failure));
    await act(settle);
    expect(store.ui.printDialog.isOpen).toBe(true);
    expect(notices()).toEqual(["\u00a0" + failure]);
    expect((printButton() as HTMLButtonElement).disabled).toBe(false);

    fireEvent.keyDown(screen.getByRole("combobox", { name: "Printer" }), { key: "ArrowDown" });
    fireEvent.keyDown(screen.getByRole("option", { name: "Bar" }), { key: "Enter" });
    await act(settle);
    expect(notices()).toEqual([]);
    fireEvent.click(printButton());
    await eventually(() => expect(host.callsOf("print")).toHaveLength(2));
    await act(async () => host.release("print"));
    await eventually(() => expect(store.ui.printDialog.isOpen).toBe(false));
    expect(host.callsOf("print").map((call) => call.args.printer)).toEqual(["Kitchen", "Bar"]);
  });

  it.each([
    ["reaches the printer", null],
    ["reports its failure", "Could not create canvas context"],
  ])(
    "a print whose dialog is closed and opened again while its tickets are drawn %s, and the new opening shows its previews",
    async (_, failure) => {
      const store = await setUp({ lastPrinter: "Kitchen", printOption: "individual" });
      const release = worker.drawer.hold("Laundry", "print");
      if (failure !== null) worker.drawer.failPrint = "Laundry";
      const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
      await open(store, ["Laundry"]);
      await previewsShown();
      fireEvent.click(printButton());
      expect(printButton().textContent).toBe("Printing...");
      fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
      await act(settle);
      await open(store, ["Milk"]);
      // The new opening's tickets are in the worker while the print's are still drawn.
      await eventually(() =>
        expect(worker.requests.filter((request) => request.type === "open")).toHaveLength(2),
      );
      release();
      await previewsShown();
      expect(lastTickets().map((ticket) => ticket.title)).toEqual(["Laundry", "Milk"]);
      expect(document.querySelectorAll(".ticket-preview")).toHaveLength(1);
      if (failure === null) {
        await eventually(() => expect(host.callsOf("print")).toHaveLength(1));
        expect(sentJobBytes(host.callsOf("print")[0].args).subarray(9).toString()).toBe("Laundry");
        expect(consoleError).not.toHaveBeenCalled();
      } else {
        await eventually(() =>
          expect(consoleError).toHaveBeenCalledWith("Print failed:", new Error(failure)),
        );
        expect(host.callsOf("print")).toEqual([]);
      }
      // The new opening prints its own tickets.
      fireEvent.click(printButton());
      await eventually(() => expect(store.ui.printDialog.isOpen).toBe(false));
      const last = host.callsOf("print").at(-1)!;
      expect(sentJobBytes(last.args).subarray(9).toString()).toBe("Milk");
    },
  );

  it.each([
    ["Escape", () => fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" })],
    ["Cancel", () => fireEvent.click(screen.getByRole("button", { name: "Cancel" }))],
  ])(
    "closes by %s during a print, which still completes and leaves a fresh new opening alone",
    async (_, close) => {
      const store = await startHeldPrint();
      close();
      await act(settle);
      expect(store.ui.printDialog.isOpen).toBe(false);
      await open(store, ["Laundry"]);
      await previewsShown();
      // The new opening knows nothing of the print still under way.
      expect(printButton().textContent).toBe("Print");
      expect((printButton() as HTMLButtonElement).disabled).toBe(false);
      await act(async () => host.release("print"));
      await act(settle);
      expect(host.callsOf("print")).toHaveLength(1);
      expect(store.ui.printDialog.isOpen).toBe(true);
    },
  );
});
