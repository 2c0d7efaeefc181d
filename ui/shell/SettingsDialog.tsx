import { observer } from "mobx-react-lite";
import { useCallback } from "react";
import { useStore } from "../core/commands/store-context";
import { ErrorReportingConsent } from "./ErrorReportingConsent";
import { Modal } from "../core/views/Modal";

/** The settings that the user changes, in a modal opened from the main menu's "Settings". */
export const SettingsDialog = observer(function SettingsDialog() {
  const { ui } = useStore();
  const close = useCallback(() => ui.setSettingsDialog({ isOpen: false }), [ui]);
  return (
    <Modal
      open={ui.settingsDialog.isOpen}
      onClose={close}
      icon="cog"
      title="Settings"
      description="Preferences of the application"
    >
      <div className="settings-dialog-body">
        <ErrorReportingConsent />
      </div>
    </Modal>
  );
});
