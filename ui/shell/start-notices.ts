import { useEffect } from "react";
import { takePageRestartNotice, takeRecoveryFiles, type RecoveryFile } from "../host/start-notices";
import { type Toaster, type ToastOptions, useToaster } from "./toasts";

/** The lasting notice of one recovery file. */
export function recoveryNotice({ document, file }: RecoveryFile): ToastOptions {
  return {
    title: "Unsaved changes were kept",
    description:
      "The changes to " + document + " that could not be saved when the program ended are in " + file,
    kind: "warning",
    duration: 0,
  };
}

function showNotices<T>(
  toaster: Toaster,
  take: () => Promise<T[]>,
  notice: (found: T) => ToastOptions,
  what: string,
) {
  take()
    .then((found) => {
      for (const each of found) toaster.add(notice(each));
    })
    .catch((error: unknown) => console.warn(`The ${what} could not be read:`, error));
}

/**
 * Tells the user, once the window shows, what an earlier run or page left to know: where the
 * changes that could not be saved are, and that the page before this one stopped. The host says
 * each once a run, so a view mounted again shows none.
 */
export function useStartNotices(): void {
  const toaster = useToaster();
  useEffect(() => {
    showNotices(toaster, takeRecoveryFiles, recoveryNotice, "recovery files");
    showNotices(
      toaster,
      () => takePageRestartNotice().then((notice) => (notice === null ? [] : [notice])),
      (description): ToastOptions => ({
        title: "The window was loaded again",
        description,
        kind: "warning",
        duration: 0,
      }),
      "page's restart",
    );
  }, [toaster]);
}
