import { observer } from "mobx-react-lite";
import { useCallback } from "react";
import { useStore } from "../core/commands/store-context";
import { Modal } from "../core/views/Modal";
import "./print-dialog.css";

/**
 * Stands for the print dialog while printing is not built: it shows that nothing can be printed
 * and closes, so that the dialog state the print command opens never leaves the window locked.
 */
export const PrintDialog = observer(function PrintDialog() {
  const { ui } = useStore();
  const close = useCallback(() => ui.setPrintDialog({ isOpen: false }), [ui]);
  return (
    <Modal
      open={ui.printDialog.isOpen}
      onClose={close}
      icon="print"
      title="Print"
      description="Printing is not available in this version"
    >
      <div className="print-dialog-body">
        <button type="button" className="print-dialog-close" onClick={close}>
          Close
        </button>
      </div>
    </Modal>
  );
});
