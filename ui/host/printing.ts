// The host's receipt printing.
import { invoke } from "./bridge";

/** Bytes taken per piece of the text: a multiple of 3, so that the pieces' texts join up. */
const BASE64_PIECE = 3 * 8192;

/** The bytes as base64 text, a piece at a time: one call would take every byte as an argument. */
export function toBase64(bytes: Uint8Array): string {
  const pieces: string[] = [];
  for (let start = 0; start < bytes.length; start += BASE64_PIECE) {
    pieces.push(btoa(String.fromCharCode(...bytes.subarray(start, start + BASE64_PIECE))));
  }
  return pieces.join("");
}

/**
 * Sends a finished printer byte stream to the named printer as one raw job. The bytes go as one
 * base64 text: a list of numbers is four times as long and costs the host far more to read.
 */
export async function print(printer: string, data: Uint8Array): Promise<void> {
  await invoke("print", { printer, dataBase64: toBase64(data) });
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
