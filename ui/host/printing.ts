// The host's receipt printing.
import { invoke } from "./bridge";

/** Sends a finished printer byte stream to the named printer as one raw job. */
export async function print(printer: string, data: Uint8Array): Promise<void> {
  await invoke("print", { printer, data: Array.from(data) });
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
