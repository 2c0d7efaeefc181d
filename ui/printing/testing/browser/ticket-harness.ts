// The tickets' code for whole-program tests and benchmarks: put into a page (the program's own
// window), it hands the drawing, the encoder and the print job to `window.ticketHarness`.
import { EscPosEncoder } from "../../escpos-encoder";
import { encodeTickets, handlePrint } from "../../handle-print";
import { BREADCRUMB_FONT, CHECKLIST_FONT, TITLE_FONT, renderPrintItem } from "../../ticket-picture";
import { decodeJob } from "../escpos-decoder";

const fonts = { BREADCRUMB_FONT, TITLE_FONT, CHECKLIST_FONT };
const ticketHarness = { renderPrintItem, EscPosEncoder, encodeTickets, handlePrint, decodeJob, fonts };

declare global {
  interface Window {
    ticketHarness?: typeof ticketHarness;
  }
}

window.ticketHarness = ticketHarness;
