import {
  FloatingFocusManager,
  FloatingOverlay,
  FloatingPortal,
  useDismiss,
  useFloating,
  useInteractions,
  useRole,
} from "@floating-ui/react";
import { observer } from "mobx-react-lite";
import { useCallback, useId } from "react";
import { Icon } from "../core/views/Icon";
import { useStore } from "../core/commands/store-context";
import { FileActionList } from "./FileActionList";

/**
 * Centres the dialog by whole pixels, so that its text stays sharp, and raises it by 2 rem;
 * follows its size as the list below changes.
 */
function centreByWholePixels(node: HTMLElement): () => void {
  const place = () => {
    const x = Math.round(node.offsetWidth / 2);
    const y = Math.round(node.offsetHeight / 2);
    node.style.transform = `translate(${-x}px, calc(${-y}px - 2rem))`;
  };
  place();
  if (typeof ResizeObserver === "undefined") return () => {};
  const observer = new ResizeObserver(place);
  observer.observe(node);
  return () => observer.disconnect();
}

/** The file actions and recent documents in a modal, open while the command menu state says so. */
export const FilesDialog = observer(function FilesDialog() {
  const { ui } = useStore();
  const open = ui.commandMenu.isOpen;
  const close = useCallback(() => ui.setCommandMenu({ isOpen: false }), [ui]);
  const { refs, context } = useFloating({
    open,
    onOpenChange: (next) => {
      if (!next) close();
    },
  });
  const { getFloatingProps } = useInteractions([useDismiss(context), useRole(context, { role: "dialog" })]);
  const titleId = useId();
  const descriptionId = useId();
  const setFloating = refs.setFloating;
  const dialogRef = useCallback(
    (node: HTMLDivElement) => {
      setFloating(node);
      const stopCentring = centreByWholePixels(node);
      return () => {
        stopCentring();
        setFloating(null);
      };
    },
    [setFloating],
  );

  if (!open) return null;
  return (
    <FloatingPortal>
      <FloatingOverlay className="files-dialog-backdrop" lockScroll>
        <FloatingFocusManager context={context}>
          <div
            ref={dialogRef}
            className="files-dialog"
            aria-modal="true"
            aria-labelledby={titleId}
            aria-describedby={descriptionId}
            {...getFloatingProps()}
          >
            <div className="files-dialog-head">
              <Icon name="files" className="files-dialog-icon" />
              <div className="files-dialog-heading">
                <div id={titleId} className="files-dialog-title">
                  Files
                </div>
                <div id={descriptionId} className="files-dialog-description">
                  Create or open a file
                </div>
              </div>
              <button type="button" className="files-dialog-close" aria-label="Close" onClick={close}>
                <Icon name="xmark" />
              </button>
            </div>
            <FileActionList onOperationComplete={close} />
          </div>
        </FloatingFocusManager>
      </FloatingOverlay>
    </FloatingPortal>
  );
});
