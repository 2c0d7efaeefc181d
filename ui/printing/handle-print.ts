// A print job: the tickets' bytes, drawn and encoded by the ticket worker, sent to the printer.
import { print } from "../host/printing";
import { afterNextFrame } from "../core/model/slices";
import { keepUntilDone } from "../core/model/work-under-way";
import type { PrintItem } from "./print-items";
import { ticketRenderer } from "./ticket-renderer";

/** The job's bytes of tickets with no preview drawn: set-up, then each ticket's picture and a cut. */
export async function encodeTickets(printItems: readonly PrintItem[]): Promise<Uint8Array> {
  const computation = ticketRenderer().start(printItems, null);
  try {
    return await computation.jobBytes();
  } finally {
    computation.close();
  }
}

/**
 * Prints the tickets on `printer` and resolves when the host has answered; an empty list sends
 * nothing. The bytes come from `jobBytes`, by default the worker's of these tickets.
 * `setPrinting` hears true before the bytes are asked for and false once the job has ended, also
 * when drawing or sending failed (the failure then goes on to the caller).
 */
export async function handlePrint(
  printItems: readonly PrintItem[],
  printer: string,
  setPrinting: (isPrinting: boolean) => void,
  jobBytes: () => Promise<Uint8Array> = () => encodeTickets(printItems),
): Promise<void> {
  if (printItems.length === 0) return;
  setPrinting(true);
  // A close of the window or a restart waits for the job to reach the host.
  await keepUntilDone(
    (async () => {
      try {
        // Asked for at once, so that a dialog closed before the next frame leaves the print under
        // way; "Printing..." is on screen before the job is handed over.
        const [, bytes] = await Promise.all([afterNextFrame(), jobBytes()]);
        await print(printer, bytes);
      } finally {
        setPrinting(false);
      }
    })(),
  );
}
