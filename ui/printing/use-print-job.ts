import { untracked } from "mobx";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { usePrintStore } from "./print-store";
import { encodeTickets, handlePrint } from "./handle-print";
import { buildPrintItems, countPrintLines } from "./print-items";
import { afterNextFrame, isAbort } from "../core/model/slices";
import { ticketRenderer, type TicketComputation } from "./ticket-renderer";
import { previewCanvases, type TicketPreviewPicture } from "./TicketPreview";

/** How long the spinner stays after the previews are drawn. */
export const PREVIEW_SETTLE_MS = 300;

export interface PreviewImage {
  readonly id: string;
  readonly image: TicketPreviewPicture;
  readonly height: number;
  readonly width: number;
}

export interface PrintJob {
  readonly previewImages: readonly PreviewImage[];
  readonly isPreviewLoading: boolean;
  /** Prints the tickets on the chosen printer; rejects with the failure. */
  readonly handlePrint: () => Promise<void>;
  readonly isPrinting: boolean;
  readonly totalLineCount: number;
  readonly previewImageCount: number;
  /**
   * Whether Print takes a press: there are tickets, none is being printed, and the first
   * previews of this opening are drawn (later ones may still be drawn: the print waits for them).
   */
  readonly canPrint: boolean;
}

/** The tickets of one set of choices: their computation once started, and its start. */
interface ShownTickets {
  computation: TicketComputation | null;
  /** Resolves with the computation, or with none when it was given up before it started. */
  readonly started: Promise<TicketComputation | null>;
}

/**
 * The tickets of the open print dialog with their previews, drawn on `backgroundColor`. Call it
 * from an observer: it reads the dialog state and the print settings.
 */
export function usePrintJob(backgroundColor: string): PrintJob {
  const store = usePrintStore();
  const ids = store.ui.printDialog.firstLevelItemIds;
  const { printOption, printBreadcrumb, lastPrinter } = store.configuration;

  // Built again only when the identifiers, the mode or the flag change; edits to the items
  // while the dialog is open leave the tickets as they are.
  const printItems = useMemo(
    () => (ids ? untracked(() => buildPrintItems(ids, printOption, printBreadcrumb, store)) : []),
    [ids, printOption, printBreadcrumb, store],
  );
  const totalLineCount = useMemo(() => countPrintLines(printItems), [printItems]);

  const [previewImages, setPreviewImages] = useState<readonly PreviewImage[]>([]);
  const [isPreviewLoading, setIsPreviewLoading] = useState(true);
  // The settle timers yet to run: once the view is gone they would update nothing, and a page
  // being taken down has no window left for them.
  const settleTimers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const timers = settleTimers.current;
    return () => {
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
    };
  }, []);
  // The computation drawing now, if any: a settle timer leaves the flag alone until it is done.
  const drawing = useRef<AbortController | null>(null);
  // The tickets of the choices shown, in the worker once their computation starts; their print
  // is drawn ahead of the click. None when their computation was given up before it started.
  const tickets = useRef<ShownTickets>({ computation: null, started: Promise.resolve(null) });
  // Whether previews were drawn in this opening: Print waits for the first ones only, and stays
  // focusable while they are drawn again for other choices.
  const [previewsDrawn, setPreviewsDrawn] = useState(false);
  // Before the dialog paints, so that it never shows the previous tickets' state; the worker
  // gets the tickets after that frame, and each preview shows as it comes.
  useLayoutEffect(() => {
    setIsPreviewLoading(true);
    setPreviewImages([]);
    const computation = new AbortController();
    drawing.current = computation;
    const { signal } = computation;
    let resolveStarted: (started: TicketComputation | null) => void = () => {};
    const shownTickets: ShownTickets = {
      computation: null,
      started: new Promise((resolve) => (resolveStarted = resolve)),
    };
    tickets.current = shownTickets;
    const startTickets = (started: TicketComputation | null) => {
      shownTickets.computation ??= started;
      resolveStarted(started);
    };
    void (async () => {
      try {
        await afterNextFrame(signal);
        const started = ticketRenderer().start(printItems, backgroundColor, (preview) => {
          const image = previewCanvases(preview);
          const shown = { id: printItems[preview.index].id, image, height: image.height, width: image.width };
          setPreviewImages((previews) => [...previews, shown]);
        });
        startTickets(started);
        signal.addEventListener("abort", () => started.close());
        await started.previewsDone;
      } catch (error) {
        // Resolves only tickets that never started.
        startTickets(null);
        if (isAbort(error)) return;
        console.error("Could not draw the ticket previews:", error);
      }
      if (signal.aborted) return;
      drawing.current = null;
      // Not cancelled: after quick recomputations the first timer to run clears the flag.
      const timer = setTimeout(() => {
        settleTimers.current.delete(timer);
        if (drawing.current !== null) return;
        setIsPreviewLoading(false);
        setPreviewsDrawn(true);
      }, PREVIEW_SETTLE_MS);
      settleTimers.current.add(timer);
    })();
    return () => computation.abort();
  }, [printItems, backgroundColor]);

  const [isPrinting, setIsPrinting] = useState(false);
  // The tickets of the choices shown at the press, also when their previews are still to come;
  // tickets whose computation was given up before it started (other choices came at once) are
  // drawn on their own.
  const print = useCallback(() => {
    const shown = tickets.current;
    const jobBytes = (started: TicketComputation | null) =>
      started ? started.jobBytes() : encodeTickets(printItems);
    // Asked at once of tickets already in the worker, so that a close right after the press
    // finds their job asked for.
    return handlePrint(printItems, lastPrinter, setIsPrinting, () =>
      shown.computation ? shown.computation.jobBytes() : shown.started.then(jobBytes),
    );
  }, [printItems, lastPrinter]);

  return {
    previewImages,
    isPreviewLoading,
    handlePrint: print,
    isPrinting,
    totalLineCount,
    previewImageCount: previewImages.length,
    canPrint: !isPrinting && printItems.length > 0 && previewsDrawn,
  };
}
