import { useEffect } from "react";
import { takeRecoveryFiles, type RecoveryFile } from "../host/recovery-files";
import { type ToastOptions, useToaster } from "./toasts";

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

/**
 * Tells the user, once the window shows, where the changes that an earlier run could not save
 * are. The host names each file once a run, so a view mounted again names none.
 */
export function useRecoveryNotice(): void {
  const toaster = useToaster();
  useEffect(() => {
    takeRecoveryFiles()
      .then((files) => {
        for (const file of files) toaster.add(recoveryNotice(file));
      })
      .catch((error: unknown) => console.warn("The recovery files could not be listed:", error));
  }, [toaster]);
}
