// The toasts of the toast provider, with the update's progress while it installs.
import { observer } from "mobx-react-lite";
import { useEffect } from "react";
import type { UpdateToast, UpdateToasts } from "./update-toasts";

export type UpdatePhase = "downloading" | "installing" | "completed";

const phaseTexts: Record<UpdatePhase, string> = {
  downloading: "Downloading update...",
  installing: "Installing update...",
  completed: "Update completed!",
};

function buttonLabel(toast: UpdateToast, isInstalling: boolean, phase: UpdatePhase): string {
  if (!isInstalling) return toast.actionText ?? "Install & Restart";
  if (phase === "completed") return "Restarting...";
  return phaseTexts[phase].replace(/\.\.\.$/, "");
}

function CloseIcon() {
  return (
    <svg
      width="16"
      height="16"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="2"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d="M18 6 6 18" />
      <path d="m6 6 12 12" />
    </svg>
  );
}

export const UpdateToastList = observer(function UpdateToastList({
  toasts,
  isInstalling,
  updatePhase,
}: {
  toasts: UpdateToasts;
  isInstalling: boolean;
  updatePhase: UpdatePhase;
}) {
  // Only the toasts with an action are the update flow's; the shell draws the others.
  const shown = toasts.shown.filter((toast) => toast.action !== undefined);
  const count = shown.length;
  useEffect(() => {
    console.log(`Toast list updated: ${count} toasts, installing: ${isInstalling}, phase: ${updatePhase}`);
  }, [count, isInstalling, updatePhase]);
  return (
    <>
      {shown.map((toast) => (
        <div key={toast.id} className="update-toast" role="status">
          <div className="update-toast-header">
            <div className="update-toast-texts">
              <div className="update-toast-title">{toast.title}</div>
              {toast.description && <div className="update-toast-description">{toast.description}</div>}
            </div>
            <button
              type="button"
              className="update-toast-close"
              aria-label="Close"
              onClick={() => toasts.close(toast.id)}
            >
              <CloseIcon />
            </button>
          </div>
          {isInstalling && (
            <div className="update-toast-progress">
              <div className="update-toast-phase">
                <span>{phaseTexts[updatePhase]}</span>
                {updatePhase === "completed" && <span className="update-toast-done">✓</span>}
              </div>
              {updatePhase === "completed" ? (
                <div className="update-toast-restarting">Restarting application...</div>
              ) : (
                <div className="update-toast-spinner-row">
                  <div className="update-toast-spinner" />
                </div>
              )}
            </div>
          )}
          <div className="update-toast-actions">
            <button
              type="button"
              className="update-toast-action"
              disabled={isInstalling}
              onClick={() => toast.action?.()}
            >
              {buttonLabel(toast, isInstalling, updatePhase)}
            </button>
          </div>
        </div>
      ))}
    </>
  );
});
