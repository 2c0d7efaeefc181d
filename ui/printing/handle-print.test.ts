import { gunzipSync } from "node:zlib";
import { FakeHost } from "../documents/testing/fake-host";
import { handlePrint } from "./handle-print";
import type { PrintItem } from "./print-items";
import { installFakeCanvas, RecordingContext } from "./testing/fake-canvas";

const ticket = (title: string): PrintItem => ({ id: title, title, checklist: [], breadcrumb: [] });

describe("handlePrint", () => {
  let host: FakeHost;
  let printing: boolean[];
  const setPrinting = (value: boolean) => printing.push(value);

  beforeEach(() => {
    host = new FakeHost();
    printing = [];
  });
  afterEach(() => vi.unstubAllGlobals());

  it("sends the tickets' stream to the chosen printer and waits for the answer", async () => {
    installFakeCanvas(new RecordingContext());
    host.hold("print");
    let done = false;
    const job = handlePrint([ticket("One"), ticket("Two")], "Kitchen", setPrinting).then(() => (done = true));
    // Each ticket is drawn in a task of its own.
    await vi.waitFor(() => expect(host.callsOf("print")).toHaveLength(1));
    expect(printing).toEqual([true]);
    const [call] = host.callsOf("print");
    expect(call.args.printer).toBe("Kitchen");
    const data = [...gunzipSync(Buffer.from(call.args.dataGzipBase64 as string, "base64"))];
    // Two tickets of one line on white: 9 + 2 × (16 + 7 × 1926) bytes.
    expect(data.length).toBe(9 + 2 * (16 + 7 * 1926));
    expect(data.slice(0, 9)).toEqual([0x1b, 0x40, 0x1c, 0x2e, 0x1b, 0x4d, 0x00, 0x0a, 0x0d]);
    expect(done).toBe(false);
    host.release("print");
    await job;
    expect(printing).toEqual([true, false]);
  });

  it("sends an empty printer name as it is", async () => {
    installFakeCanvas(new RecordingContext());
    await handlePrint([ticket("One")], "", setPrinting);
    expect(host.callsOf("print").map((call) => call.args.printer)).toEqual([""]);
  });

  it("does nothing for no tickets", async () => {
    await handlePrint([], "Kitchen", setPrinting);
    expect(host.callsOf("print")).toEqual([]);
    expect(printing).toEqual([]);
  });

  it("clears the printing state and fails when a ticket cannot be drawn", async () => {
    installFakeCanvas(null);
    await expect(handlePrint([ticket("One")], "Kitchen", setPrinting)).rejects.toThrow(
      "Could not create canvas context",
    );
    expect(printing).toEqual([true, false]);
    expect(host.callsOf("print")).toEqual([]);
  });

  it("clears the printing state and fails when the host refuses the job", async () => {
    installFakeCanvas(new RecordingContext());
    host.hold("print");
    const job = handlePrint([ticket("One")], "Kitchen", setPrinting);
    await vi.waitFor(() => expect(host.callsOf("print")).toHaveLength(1));
    host.refuse("print", "invalid args `data` for command `print`");
    await expect(job).rejects.toBe("invalid args `data` for command `print`");
    expect(printing).toEqual([true, false]);
  });
});
