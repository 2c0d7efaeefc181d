import { reaction } from "mobx";
import { useEffect } from "react";
import { useRootStore, type RootStore } from "./root-store";
import { type Toaster, type ToastOptions, useToaster } from "./toasts";

/** The lasting toast for the open document's failed save, or none. */
function saveProblem(store: RootStore): ToastOptions | null {
  const { currentFile, saveError } = store.file;
  if (currentFile === null || saveError === null) return null;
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
  return {
    title: "The document could not be opened",
    description: "Could not open " + failure.path + ": " + failure.reason,
    kind: "error",
    duration: 0,
  };
}

/** The toast for the latest refused paste, or none. */
function pasteProblem(store: RootStore): ToastOptions | null {
  const refusal = store.ui.pasteRefusal;
  if (refusal === null) return null;
  return { title: "The clipboard text was not pasted", description: refusal.reason, kind: "warning" };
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
 * and when a paste is refused.
 */
export function useFileProblemToasts(): void {
  const store = useRootStore();
  const toaster = useToaster();
  useEffect(() => {
    const slots = [
      toastSlot(toaster, () => saveProblem(store)),
      toastSlot(toaster, () => openProblem(store)),
      toastSlot(toaster, () => pasteProblem(store)),
    ];
    return () => slots.forEach((dispose) => dispose());
  }, [store, toaster]);
}
