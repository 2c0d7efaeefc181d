// The host's receipt printing.
import { invoke } from "./bridge";

/** Bytes compressed per task: a few milliseconds of the compressor's work. */
export const GZIP_PIECE = 256 * 1024;
/** Bytes taken per piece of the text: a multiple of 3, so that the pieces' texts join up. */
export const BASE64_PIECE = 3 * 8192;
/** Pieces of text made per task: a few milliseconds. */
const BASE64_PIECES_PER_TASK = 32;

interface TaskScheduler {
  postTask(task: () => void): Promise<void>;
}

/** Resolves in a task of its own, so that input and frames come in between the pieces. */
function nextTask(): Promise<void> {
  const { scheduler } = globalThis as { scheduler?: Partial<TaskScheduler> };
  // A timeout nested deeper than a few levels waits 4 ms; a posted task does not.
  if (typeof scheduler?.postTask === "function") return scheduler.postTask(() => {});
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** The bytes compressed as one gzip member, handed to the compressor a piece per task. */
export async function gzip(bytes: Uint8Array): Promise<Uint8Array> {
  const stream = new CompressionStream("gzip");
  const writer = stream.writable.getWriter();
  const write = async () => {
    for (let start = 0; start < bytes.length; start += GZIP_PIECE) {
      if (start > 0) await nextTask();
      // A job's bytes are never shared memory, which the compressor would refuse.
      await writer.write(bytes.subarray(start, start + GZIP_PIECE) as Uint8Array<ArrayBuffer>);
    }
    await writer.close();
  };
  // Read while written: the compressor takes no more than its reader takes from it.
  const [, compressed] = await Promise.all([write(), new Response(stream.readable).arrayBuffer()]);
  return new Uint8Array(compressed);
}

/** The bytes as base64 text, a piece at a time: one call would take every byte as an argument. */
export async function toBase64(bytes: Uint8Array): Promise<string> {
  const pieces: string[] = [];
  for (let start = 0; start < bytes.length; start += BASE64_PIECE) {
    if (pieces.length > 0 && pieces.length % BASE64_PIECES_PER_TASK === 0) await nextTask();
    pieces.push(btoa(String.fromCharCode(...bytes.subarray(start, start + BASE64_PIECE))));
  }
  return pieces.join("");
}

/**
 * Sends a finished printer byte stream to the named printer as one raw job. The bytes go
 * compressed, as one base64 text: a ticket's picture is mostly white and shrinks 30 to 60 times,
 * so that the message the host's GUI thread reads stays small; the host inflates it on a worker.
 * The work is done in pieces, a task each, so that the page answers meanwhile.
 */
export async function print(printer: string, data: Uint8Array): Promise<void> {
  await invoke("print", { printer, dataGzipBase64: await toBase64(await gzip(data)) });
}

/** One printer as the host lists it. */
export interface PrinterInfo {
  readonly name: string;
  readonly state: "READY" | "OFFLINE" | "PAUSED" | "PRINTING" | "UNKNOWN";
  readonly is_default: boolean;
}

/** The system's printers, in the spooler's order. */
export function getAllPrinters(): Promise<PrinterInfo[]> {
  return invoke<PrinterInfo[]>("get_all_printers");
}
