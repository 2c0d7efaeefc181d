import { runInAction } from "mobx";
import { useEffect } from "react";
import { commitPendingText } from "../core/input/pending-text";
import type { Unlisten } from "../host/bridge";
import { workSettledWithin } from "../core/model/work-under-way";
import { destroyWindow, handedIn, onCloseRequested, onHandInRequested } from "../host/window";
import { useDocumentStore, type DocumentStore } from "./document-store";
import { savesSettled } from "./save-current-file";

/**
 * The longest the page waits for a print under way before it lets the program end: within the
 * host's own wait for the page, so that the page still says what it dropped.
 */
export const PRINT_WAIT_MS = 4000;

/**
 * Hands in what the user gave before the program ends: the edited item's pending text is
 * committed, the saves of every commit up to then end, and a print asked for reaches the host.
 */
export async function handInBeforeEnd(store: DocumentStore): Promise<void> {
  try {
    const editing = runInAction(() => store.ui.editingItemId);
    if (editing) commitPendingText(editing);
    const printed = workSettledWithin(PRINT_WAIT_MS);
    // The text's commit may wait for an open transaction (a paste waiting for the clipboard);
    // its save starts with that commit.
    await new Promise<void>((resolve) => store.transactions.whenIdle(() => resolve()));
    await savesSettled(store);
    if (!(await printed))
      console.warn("🖨️ A print under way was dropped: the program ended before it was sent");
  } catch (error) {
    console.error("❌ Error handing in the typed text before closing:", error);
  }
}

/** Closes the window once nothing typed is lost (`handInBeforeEnd`). */
export async function closeWhenSaved(store: DocumentStore): Promise<void> {
  await handInBeforeEnd(store);
  await destroyWindow();
}

/** Answers the host's hand-in request once nothing typed is lost (`handInBeforeEnd`). */
async function handInWhenAsked(store: DocumentStore): Promise<void> {
  await handInBeforeEnd(store);
  await handedIn();
}

/**
 * For as long as the calling view lives, a close of the window waits for `closeWhenSaved`, and
 * the host's other ends of the program for `handInBeforeEnd`.
 */
export function useCloseWhenSaved(): void {
  const store = useDocumentStore();
  useEffect(() => {
    const unlisteners: Unlisten[] = [];
    let unmounted = false;
    const keep = (stop: Unlisten) => {
      // Unmounted while the subscription was being set up: end it now that it is in place.
      if (unmounted) stop();
      else unlisteners.push(stop);
    };
    onCloseRequested(() => void closeWhenSaved(store).catch((error: unknown) => console.error(error)))
      .then(keep)
      .catch((error: unknown) => console.error("❌ Error listening for the window's close:", error));
    onHandInRequested(() => void handInWhenAsked(store).catch((error: unknown) => console.error(error)))
      .then(keep)
      .catch((error: unknown) => console.error("❌ Error listening for the program's end:", error));
    return () => {
      unmounted = true;
      for (const stop of unlisteners.splice(0)) stop();
    };
  }, [store]);
}
