import { observer } from "mobx-react-lite";
import { Fragment, useId, useState } from "react";
import { Icon } from "../core/views/Icon";
import { ToggleSwitch } from "../core/views/ToggleSwitch";
import { PreviewScrollArea } from "./PreviewScrollArea";
import { PrinterSelect } from "./PrinterSelect";
import { PrintOptionSelect } from "./PrintOptionSelect";
import { PREVIEW_BACKGROUND } from "./ticket-picture";
import { TicketPreview } from "./TicketPreview";
import { usePrintStore } from "./print-store";
import { usePrintJob } from "./use-print-job";

/** Above this many text lines in all, the dialog warns of a large print. */
export const LARGE_PRINT_THRESHOLD = 200;

function Notice({ tone, text }: { tone: "error" | "warning"; text: string }) {
  return (
    <div className={`print-dialog-notice print-dialog-notice-${tone}`} role="status">
      <Icon name="warning" />
      {"\u00A0" + text}
    </div>
  );
}

/** The dialog's body: previews, settings and the print; a chunk of its own with the ticket work. */
export const PrintDialogContent = observer(function PrintDialogContent({ onClose }: { onClose: () => void }) {
  const { ui, configuration } = usePrintStore();
  // Made with each opening, so that a print still running for the last one is not shown.
  const job = usePrintJob(PREVIEW_BACKGROUND);
  const [printFailure, setPrintFailure] = useState<string | null>(null);
  const printerId = useId();
  const optionId = useId();
  const breadcrumbId = useId();

  const print = async () => {
    const opened = ui.printDialog;
    setPrintFailure(null);
    try {
      await job.handlePrint();
    } catch (error) {
      console.error("Print failed:", error);
      setPrintFailure(String(error));
      return;
    }
    // Closed with Escape meanwhile, and perhaps opened anew: that dialog stays.
    if (ui.printDialog === opened) onClose();
  };

  return (
    <div className="print-dialog-body">
      <div className={`print-dialog-preview${job.isPreviewLoading ? " print-dialog-preview-busy" : ""}`}>
        <PreviewScrollArea>
          {job.previewImages.map((preview, index) => (
            <Fragment key={`${index}:${preview.id}`}>
              <TicketPreview imageData={preview.image} backgroundColor={PREVIEW_BACKGROUND} />
              <div className="print-dialog-preview-rule" />
            </Fragment>
          ))}
        </PreviewScrollArea>
        {/* Over the previews drawn so far, which show as each is ready. */}
        {job.isPreviewLoading && (
          <div className="print-dialog-preview-loading">
            <div className="print-dialog-spinner" role="progressbar" />
          </div>
        )}
      </div>
      <div className="print-dialog-settings">
        <label htmlFor={printerId} className="print-dialog-label">
          Printer
        </label>
        <PrinterSelect
          id={printerId}
          opening={ui.printDialog}
          value={configuration.lastPrinter}
          onChange={(printer) => {
            setPrintFailure(null);
            void configuration.updateLastPrinter(printer);
          }}
        />
        <label htmlFor={optionId} className="print-dialog-label print-dialog-gap">
          Option
        </label>
        <PrintOptionSelect
          id={optionId}
          value={configuration.printOption}
          onChange={(option) => void configuration.updatePrintOption(option)}
        />
        <label htmlFor={breadcrumbId} className="print-dialog-label print-dialog-gap">
          Print breadcrumb
        </label>
        <ToggleSwitch
          id={breadcrumbId}
          checked={configuration.printBreadcrumb}
          onChange={(flag) => void configuration.updatePrintBreadcrumb(flag)}
        />
        {job.previewImageCount === 0 && !job.isPreviewLoading && (
          <Notice tone="error" text="Nothing to print" />
        )}
        {job.totalLineCount > LARGE_PRINT_THRESHOLD && (
          <Notice tone="warning" text="You are about to print a large number of items." />
        )}
        {printFailure !== null && <Notice tone="error" text={printFailure} />}
        <div className="print-dialog-buttons">
          <button
            type="button"
            className="print-dialog-button print-dialog-print"
            disabled={!job.canPrint}
            onClick={() => void print()}
          >
            {job.isPrinting ? (
              <>
                <span className="print-dialog-button-spinner" />
                Printing...
              </>
            ) : (
              "Print"
            )}
          </button>
          <button type="button" className="print-dialog-button print-dialog-cancel" onClick={onClose}>
            Cancel
          </button>
        </div>
      </div>
    </div>
  );
});
