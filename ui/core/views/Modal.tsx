import {
  FloatingFocusManager,
  FloatingOverlay,
  FloatingPortal,
  useDismiss,
  useFloating,
  useInteractions,
  useRole,
} from "@floating-ui/react";
import { useCallback, useId, useRef, type ReactNode } from "react";
import { Icon } from "./Icon";
import type { IconName } from "./icon-names";

/**
 * Centres the dialog by whole pixels, so that its text stays sharp, and raises it by 2 rem;
 * follows its size as its content changes.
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

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  icon: IconName;
  title: string;
  description: string;
  /** Further classes of the dialog box, such as its own size. */
  className?: string;
  children: ReactNode;
}

/**
 * A modal dialog with a head (icon, title, description, close button); Escape and a press outside
 * its box close it.
 */
export function Modal({ open, ...shown }: ModalProps) {
  // A closed dialog sets up nothing: every view renders its dialogs closed as the page starts.
  return open ? <OpenModal {...shown} /> : null;
}

function OpenModal({ onClose, icon, title, description, className, children }: Omit<ModalProps, "open">) {
  const { refs, context } = useFloating({
    open: true,
    onOpenChange: (next) => {
      if (!next) onClose();
    },
  });
  // The box itself takes the focus as the dialog opens, so that no control shows a focus ring
  // before the user moves the focus with Tab (a dialog opened by a key would show it).
  const box = useRef<HTMLDivElement | null>(null);
  // Only a press outside the box closes the dialog, told by where it is: while a select's list is
  // open, the list takes pointer events from the rest of the page, and a press on the dialog
  // itself reaches the page's root.
  const outsideTheBox = useCallback((event: MouseEvent) => {
    // A press without a place (none a pointer makes) is told by its target alone.
    if (box.current === null || typeof event.clientX !== "number") return true;
    const { left, top, right, bottom } = box.current.getBoundingClientRect();
    return event.clientX < left || event.clientX >= right || event.clientY < top || event.clientY >= bottom;
  }, []);
  const { getFloatingProps } = useInteractions([
    useDismiss(context, { outsidePress: outsideTheBox }),
    useRole(context, { role: "dialog" }),
  ]);
  const titleId = useId();
  const descriptionId = useId();
  const setFloating = refs.setFloating;
  const dialogRef = useCallback(
    (node: HTMLDivElement) => {
      box.current = node;
      setFloating(node);
      const stopCentring = centreByWholePixels(node);
      return () => {
        stopCentring();
        box.current = null;
        setFloating(null);
      };
    },
    [setFloating],
  );

  return (
    <FloatingPortal>
      <FloatingOverlay className="files-dialog-backdrop" lockScroll>
        {/* On close the keys go back to the page, not to the control that opened the dialog,
            so that the rows take them at once. */}
        <FloatingFocusManager context={context} initialFocus={box} returnFocus={false}>
          <div
            ref={dialogRef}
            className={className ? `files-dialog ${className}` : "files-dialog"}
            aria-modal="true"
            aria-labelledby={titleId}
            aria-describedby={descriptionId}
            {...getFloatingProps()}
            tabIndex={-1}
          >
            <div className="files-dialog-head">
              <Icon name={icon} className="files-dialog-icon" />
              <div className="files-dialog-heading">
                <div id={titleId} className="files-dialog-title">
                  {title}
                </div>
                <div id={descriptionId} className="files-dialog-description">
                  {description}
                </div>
              </div>
              <button type="button" className="files-dialog-close" aria-label="Close" onClick={onClose}>
                <Icon name="xmark" />
              </button>
            </div>
            {children}
          </div>
        </FloatingFocusManager>
      </FloatingOverlay>
    </FloatingPortal>
  );
}
