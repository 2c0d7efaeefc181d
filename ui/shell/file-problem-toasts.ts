import { reaction } from "mobx";
import { changedElsewhere } from "../documents/save-current-file";
import { useEffect } from "react";
import { useRootStore, type RootStore } from "./root-store";
import { type Toaster, type ToastOptions, useToaster } from "./toasts";

/** The lasting toast for the open document's failed save, or none. */
function saveProblem(store: RootStore): ToastOptions | null {
  const { currentFile, saveError } = store.file;
  // Another program's change has a notice of its own, which offers the choice.
  if (currentFile === null || saveError === null || changedElsewhere(store)) return null;
  return {
    title: "The document is not saved",
    description: "Could not save " + currentFile + ": " + saveError,
    kind: "error",
    duration: 0,
  };
}

/** The lasting toast for the latest failed open, or none. */
function openProblem(store: RootStore): ToastOptions | null {
  const failure = store.file.openFailure;
  if (failure === null) return null;
  // The host's read failures name the path themselves; the toast names it once.
  const named = "failed to read " + failure.path + ": ";
  const reason = failure.reason.startsWith(named) ? failure.reason.slice(named.length) : failure.reason;
  return {
    title: "The document could not be opened",
    description: "Could not open " + failure.path + ": " + reason,
    kind: "error",
    duration: 0,
  };
}

/** The lasting toast for an open document whose file held bytes that are not UTF-8, or none. */
function replacedBytesNotice(store: RootStore): ToastOptions | null {
  const { currentFile, replacedBytesFile } = store.file;
  if (currentFile === null || replacedBytesFile !== currentFile) return null;
  return {
    title: "Some of the document could not be read",
    description:
      currentFile +
      " held bytes that are not UTF-8 text; they show as \ufffd, and the next save writes that in their place.",
    kind: "warning",
    duration: 0,
  };
}

/** The toast for the latest refused paste, or none. */
function pasteProblem(store: RootStore): ToastOptions | null {
  const refusal = store.ui.pasteRefusal;
  if (refusal === null) return null;
  const title = refusal.partly
    ? "Some of the clipboard text was not pasted"
    : "The clipboard text was not pasted";
  return { title, description: refusal.reason, kind: "warning" };
}

// Keeps at most one toast for what `read` answers: each new answer replaces the toast, and none
// closes it.
function toastSlot(toaster: Toaster, read: () => ToastOptions | null): () => void {
  let shown: number | null = null;
  const dispose = reaction(
    read,
    (options) => {
      if (shown !== null) toaster.close(shown);
      shown = options === null ? null : toaster.add(options);
    },
    { fireImmediately: true },
  );
  return () => {
    dispose();
    if (shown !== null) toaster.close(shown);
  };
}

/**
 * Tells the user in the window when a save or an open of a document fails, until the next result,
 * when the open document's file held bytes that had to be replaced, and when a paste is
 * refused.
 */
export function useFileProblemToasts(): void {
  const store = useRootStore();
  const toaster = useToaster();
  useEffect(() => {
    const slots = [
      toastSlot(toaster, () => saveProblem(store)),
      toastSlot(toaster, () => openProblem(store)),
      toastSlot(toaster, () => replacedBytesNotice(store)),
      toastSlot(toaster, () => pasteProblem(store)),
    ];
    return () => slots.forEach((dispose) => dispose());
  }, [store, toaster]);
}
