// The host's receipt printing.
import { invoke } from "./bridge";

/** Sends a finished printer byte stream to the named printer as one raw job. */
export async function print(printer: string, data: Uint8Array): Promise<void> {
  await invoke("print", { printer, data: Array.from(data) });
}
