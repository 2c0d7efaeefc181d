import { observer } from "mobx-react-lite";
import { useCallback } from "react";
import { deferredView } from "../core/views/deferred-view";
import { Modal } from "../core/views/Modal";
import { usePrintStore } from "./print-store";
import "./print-dialog.css";

/** The dialog's body with the ticket work and its worker, the selects and the scroll area. */
export const printDialogContent = deferredView("print dialog", () =>
  import("./PrintDialogContent").then((module) => module.PrintDialogContent),
);

/**
 * The print dialog: previews of the tickets, the printer, mode and breadcrumb settings, and the
 * print. Mounted once; its content exists while the dialog state is open. A failed print keeps
 * the dialog open with the failure shown, so that another printer can be tried; Cancel and
 * Escape close it also while a print waits for the host, and the print goes on.
 */
export const PrintDialog = observer(function PrintDialog() {
  const { ui } = usePrintStore();
  const close = useCallback(() => ui.setPrintDialog({ isOpen: false }), [ui]);
  return (
    <Modal
      open={ui.printDialog.isOpen}
      onClose={close}
      icon="print"
      title="Print"
      description="The printed result may differ from what you see on screen."
      className="print-dialog"
    >
      <printDialogContent.View onClose={close} />
    </Modal>
  );
});
