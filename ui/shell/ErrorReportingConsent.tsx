import { observer } from "mobx-react-lite";
import { useId } from "react";
import { useRootStore } from "./root-store";
import { ToggleSwitch } from "../core/views/ToggleSwitch";

/**
 * The consent switch: shows the stored consent once the settings have loaded, and a flip stores
 * the new position at once. A failed write is not shown.
 */
export const ErrorReportingConsent = observer(function ErrorReportingConsent() {
  const { configuration } = useRootStore();
  const id = useId();
  return (
    <div className="error-reporting-consent">
      <ToggleSwitch
        id={id}
        checked={configuration.userAcceptedErrorReporting}
        onChange={(flag) => void configuration.updateUserAcceptedErrorReporting(flag).catch(() => {})}
      />
      <div className="error-reporting-consent-text">
        <label htmlFor={id} className="error-reporting-consent-label">
          Help Improve the App
        </label>
        <div className="error-reporting-consent-line">
          Send anonymous error reports to help us debug and improve the application.
        </div>
      </div>
    </div>
  );
});
