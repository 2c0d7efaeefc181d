// A print job: every ticket drawn on white, encoded into one byte stream and sent to the printer.
import { print } from "../host/printing";
import { EscPosEncoder } from "./escpos-encoder";
import { afterNextFrame, nextTask } from "./next-task";
import type { PrintItem } from "./print-items";
import { PRINT_BACKGROUND, renderPrintPixels } from "./ticket-picture";

/** Empty lines fed before each cut, so the last line clears the cutter. */
const FEED_BEFORE_CUT = 2;
const DOT_THRESHOLD = 128;

/** The job's bytes: set-up, then each ticket's picture and a cut, each ticket in a task of its own. */
export async function encodeTickets(printItems: readonly PrintItem[]): Promise<Uint8Array> {
  const encoder = new EscPosEncoder({ feedBeforeCut: FEED_BEFORE_CUT }).initialize();
  for (const [index, printItem] of printItems.entries()) {
    if (index > 0) await nextTask();
    // Encoded at once: the pixels are the shared frame buffer, which the next ticket overwrites.
    const picture = await renderPrintPixels(printItem, PRINT_BACKGROUND);
    encoder
      .image(picture.data, picture.width, picture.height, "threshold", DOT_THRESHOLD, picture.order)
      .cut();
  }
  return encoder.encode();
}

/**
 * Prints the tickets on `printer` and resolves when the host has answered; an empty list sends
 * nothing. `setPrinting` hears true before the first ticket is drawn and false once the job has
 * ended, also when drawing or sending failed (the failure then goes on to the caller).
 */
export async function handlePrint(
  printItems: readonly PrintItem[],
  printer: string,
  setPrinting: (isPrinting: boolean) => void,
): Promise<void> {
  if (printItems.length === 0) return;
  setPrinting(true);
  try {
    // "Printing..." is on screen before the first ticket is drawn.
    await afterNextFrame();
    await print(printer, await encodeTickets(printItems));
  } finally {
    setPrinting(false);
  }
}
