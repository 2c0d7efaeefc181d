// What the page and the ticket worker say to each other. Each computation is one ticket list,
// numbered by the page; a newer one overtakes the one before.
import type { PrintItem } from "./print-items";

export type TicketRequest =
  /** Draw the tickets' previews on `previewBackground` (none when null), then their print. */
  | {
      readonly type: "open";
      readonly computation: number;
      readonly printItems: readonly PrintItem[];
      readonly previewBackground: string | null;
    }
  /** Answer the job's bytes once the print is drawn. */
  | { readonly type: "job"; readonly computation: number }
  /** Give the computation up and drop what it drew. */
  | { readonly type: "close"; readonly computation: number };

export type TicketReply<Strip> =
  /** The preview of the ticket at `index`: its strips, which the message carries over. */
  | {
      readonly type: "preview";
      readonly computation: number;
      readonly index: number;
      readonly strips: readonly Strip[];
      readonly height: number;
      readonly width: number;
    }
  /** Every preview is drawn, or drawing one failed with `error`. */
  | { readonly type: "previews-done"; readonly computation: number; readonly error: string | null }
  /** The job's bytes, which the message carries over. */
  | { readonly type: "job"; readonly computation: number; readonly bytes: ArrayBuffer }
  | { readonly type: "job-failed"; readonly computation: number; readonly error: string };
