import { observer } from "mobx-react-lite";
import { Icon } from "../core/views/Icon";
import { ToastViewport, useToaster } from "./toasts";

/**
 * Draws the shown toasts, newest first, each with its title, description and a close button. Toasts
 * with an action are the update flow's, which draws them itself.
 */
export const ToastList = observer(function ToastList() {
  const toaster = useToaster();
  return (
    <ToastViewport>
      {toaster.shown
        .filter((toast) => toast.action === undefined)
        .map((toast) => (
          <div
            key={toast.id}
            className={"toast toast-" + (toast.kind ?? "info")}
            role={toast.kind === "error" ? "alert" : "status"}
          >
            <div className="toast-text">
              <div className="toast-title">{toast.title}</div>
              {toast.description !== undefined && (
                <div className="toast-description">{toast.description}</div>
              )}
            </div>
            <button
              type="button"
              className="toast-close"
              aria-label="Close"
              onClick={() => toaster.close(toast.id)}
            >
              <Icon name="xmark" />
            </button>
          </div>
        ))}
    </ToastViewport>
  );
});
