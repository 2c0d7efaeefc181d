import { FakeHost } from "../documents/testing/fake-host";
import { handlePrint } from "./handle-print";
import type { PrintItem } from "./print-items";
import { TicketRenderer } from "./ticket-renderer";
import { sentJobBytes } from "./testing/sent-job";
import { InProcessWorker, type TokenStrip } from "./testing/in-process-worker";

const shared = vi.hoisted(() => ({ renderer: null as unknown }));
vi.mock("./ticket-renderer", async (original) => ({
  ...(await original<typeof import("./ticket-renderer")>()),
  ticketRenderer: () => shared.renderer,
}));

const ticket = (title: string): PrintItem => ({ id: title, title, checklist: [], breadcrumb: [] });
const HEAD = [0x1b, 0x40, 0x1c, 0x2e, 0x1b, 0x4d, 0x00, 0x0a, 0x0d];

describe("handlePrint", () => {
  let host: FakeHost;
  let worker: InProcessWorker;
  let printing: boolean[];
  const setPrinting = (value: boolean) => printing.push(value);

  beforeEach(() => {
    host = new FakeHost();
    worker = new InProcessWorker();
    shared.renderer = new TicketRenderer<TokenStrip>(worker);
    printing = [];
  });

  it("sends the worker's job of the tickets, compressed, to the chosen printer and waits for the answer", async () => {
    host.hold("print");
    let done = false;
    const job = handlePrint([ticket("One"), ticket("Two")], "Kitchen", setPrinting).then(() => (done = true));
    await vi.waitFor(() => expect(host.callsOf("print")).toHaveLength(1));
    expect(printing).toEqual([true]);
    const [call] = host.callsOf("print");
    expect(call.args.printer).toBe("Kitchen");
    const data = [...sentJobBytes(call.args)];
    // The set-up, then each ticket's part as the worker drew it; no preview was drawn.
    expect(data).toEqual([...HEAD, ...Buffer.from("OneTwo")]);
    expect(worker.drawer.previews).toEqual([]);
    expect(done).toBe(false);
    host.release("print");
    await job;
    expect(printing).toEqual([true, false]);
    // The worker keeps nothing of a job once it is made.
    expect(worker.requests.map((request) => request.type)).toEqual(["open", "job", "close"]);
  });

  it("sends the bytes it is given, and an empty printer name as it is", async () => {
    await handlePrint([ticket("One")], "", setPrinting, async () => Uint8Array.of(1, 2, 3));
    const [call] = host.callsOf("print");
    expect(call.args.printer).toBe("");
    expect([...sentJobBytes(call.args)]).toEqual([1, 2, 3]);
    expect(worker.requests).toEqual([]);
  });

  it("does nothing for no tickets", async () => {
    await handlePrint([], "Kitchen", setPrinting);
    expect(host.callsOf("print")).toEqual([]);
    expect(printing).toEqual([]);
  });

  it("clears the printing state and fails when a ticket cannot be drawn", async () => {
    worker.drawer.failPrint = "One";
    await expect(handlePrint([ticket("One")], "Kitchen", setPrinting)).rejects.toThrow(
      "Could not create canvas context",
    );
    expect(printing).toEqual([true, false]);
    expect(host.callsOf("print")).toEqual([]);
  });

  it("clears the printing state and fails when the host refuses the job", async () => {
    host.hold("print");
    const job = handlePrint([ticket("One")], "Kitchen", setPrinting);
    await vi.waitFor(() => expect(host.callsOf("print")).toHaveLength(1));
    host.refuse("print", "invalid args `data` for command `print`");
    await expect(job).rejects.toBe("invalid args `data` for command `print`");
    expect(printing).toEqual([true, false]);
  });
});
