import { observer } from "mobx-react-lite";
import { useCallback } from "react";
import { useStore } from "../core/commands/store-context";
import { Modal } from "../core/views/Modal";
import { FileActionList } from "./FileActionList";

/** The file actions and recent documents in a modal, open while the command menu state says so. */
export const FilesDialog = observer(function FilesDialog() {
  const { ui } = useStore();
  const close = useCallback(() => ui.setCommandMenu({ isOpen: false }), [ui]);
  return (
    <Modal
      open={ui.commandMenu.isOpen}
      onClose={close}
      icon="files"
      title="Files"
      description="Create or open a file"
    >
      <FileActionList onOperationComplete={close} />
    </Modal>
  );
});
