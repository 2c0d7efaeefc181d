import { untracked } from "mobx";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { usePrintStore } from "./print-store";
import { handlePrint } from "./handle-print";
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
  // The tickets in the worker, whose print is drawn ahead of the click.
  const tickets = useRef<TicketComputation | null>(null);
  // Before the dialog paints, so that it never shows the previous tickets' state; the worker
  // gets the tickets after that frame, and each preview shows as it comes.
  useLayoutEffect(() => {
    setIsPreviewLoading(true);
    setPreviewImages([]);
    const computation = new AbortController();
    drawing.current = computation;
    const { signal } = computation;
    void (async () => {
      try {
        await afterNextFrame(signal);
        const started = ticketRenderer().start(printItems, backgroundColor, (preview) => {
          const image = previewCanvases(preview);
          const shown = { id: printItems[preview.index].id, image, height: image.height, width: image.width };
          setPreviewImages((previews) => [...previews, shown]);
        });
        tickets.current = started;
        signal.addEventListener("abort", () => started.close());
        await started.previewsDone;
      } catch (error) {
        if (isAbort(error)) return;
        console.error("Could not draw the ticket previews:", error);
      }
      if (signal.aborted) return;
      drawing.current = null;
      // Not cancelled: after quick recomputations the first timer to run clears the flag.
      const timer = setTimeout(() => {
        settleTimers.current.delete(timer);
        if (drawing.current === null) setIsPreviewLoading(false);
      }, PREVIEW_SETTLE_MS);
      settleTimers.current.add(timer);
    })();
    return () => computation.abort();
  }, [printItems, backgroundColor]);

  const [isPrinting, setIsPrinting] = useState(false);
  const print = useCallback(
    () =>
      handlePrint(printItems, lastPrinter, setIsPrinting, () =>
        tickets.current
          ? tickets.current.jobBytes()
          : Promise.reject(new Error("The tickets are not drawn yet")),
      ),
    [printItems, lastPrinter],
  );

  return {
    previewImages,
    isPreviewLoading,
    handlePrint: print,
    isPrinting,
    totalLineCount,
    previewImageCount: previewImages.length,
  };
}
