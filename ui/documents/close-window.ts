import { runInAction } from "mobx";
import { useEffect } from "react";
import { commitPendingText } from "../core/input/pending-text";
import type { Unlisten } from "../host/bridge";
import { destroyWindow, onCloseRequested } from "../host/window";
import { useDocumentStore, type DocumentStore } from "./document-store";
import { savesSettled } from "./save-current-file";

/**
 * Closes the window once nothing typed is lost: the edited item's pending text is handed in,
 * and the saves of every commit up to then have ended.
 */
export async function closeWhenSaved(store: DocumentStore): Promise<void> {
  try {
    const editing = runInAction(() => store.ui.editingItemId);
    if (editing) commitPendingText(editing);
    // The text's commit may wait for an open transaction (a paste waiting for the clipboard);
    // its save starts with that commit.
    await new Promise<void>((resolve) => store.transactions.whenIdle(() => resolve()));
    await savesSettled(store);
  } catch (error) {
    console.error("❌ Error handing in the typed text before closing:", error);
  }
  await destroyWindow();
}

/** For as long as the calling view lives, a close of the window waits for `closeWhenSaved`. */
export function useCloseWhenSaved(): void {
  const store = useDocumentStore();
  useEffect(() => {
    let unlisten: Unlisten | null = null;
    let unmounted = false;
    onCloseRequested(() => void closeWhenSaved(store).catch((error: unknown) => console.error(error)))
      .then((stop) => {
        // Unmounted while the subscription was being set up: end it now that it is in place.
        if (unmounted) stop();
        else unlisten = stop;
      })
      .catch((error: unknown) => console.error("❌ Error listening for the window's close:", error));
    return () => {
      unmounted = true;
      unlisten?.();
    };
  }, [store]);
}
