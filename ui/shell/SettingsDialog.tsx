import { observer } from "mobx-react-lite";
import { useCallback } from "react";
import { useStore } from "../core/commands/store-context";
import { deferredView } from "../core/views/deferred-view";
import { Modal } from "../core/views/Modal";

/** The settings themselves, with their switch. */
export const settingsDialogContent = deferredView("settings", () =>
  import("./ErrorReportingConsent").then((module) => module.ErrorReportingConsent),
);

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
        <settingsDialogContent.View />
      </div>
    </Modal>
  );
});
