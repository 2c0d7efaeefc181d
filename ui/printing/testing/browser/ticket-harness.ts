// The tickets' code for whole-program tests and benchmarks: put into a page (the program's own
// window), it hands the drawing, the encoder and the print job to `window.ticketHarness`.
import { EscPosEncoder } from "../../escpos-encoder";
import { encodeTickets, handlePrint } from "../../handle-print";
import { renderPrintItem } from "../../ticket-picture";
import { decodeJob } from "../escpos-decoder";

const ticketHarness = { renderPrintItem, EscPosEncoder, encodeTickets, handlePrint, decodeJob };

declare global {
  interface Window {
    ticketHarness?: typeof ticketHarness;
  }
}

window.ticketHarness = ticketHarness;
