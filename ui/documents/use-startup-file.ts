import { useCallback, useEffect } from "react";
import { useStore } from "../core/commands/store-context";
import type { Unlisten } from "../host/bridge";
import { getStartupFile, listenFileOpened } from "../host/startup-file";
import { documentActions } from "./document-actions";

/**
 * Opens the document the program was started with, then every document that a later launch
 * names, for as long as the calling view lives. The opens run one after another in arrival
 * order (the file commands queue them); one that arrives while an item is edited, items are
 * dragged or the context menu is open is refused by the command and so dropped.
 */
export function useStartupFile(): void {
  const { commands } = useStore();
  const openFile = useCallback(
    (path: string) => {
      console.log("🎉 Opening file:", path);
      commands.executeCommand(documentActions.OpenRecentFileWithCli({ path }));
    },
    [commands],
  );

  useEffect(() => {
    let unlisten: Unlisten | null = null;
    let unmounted = false;
    const setUp = async () => {
      const startupFile = await getStartupFile();
      if (startupFile) openFile(startupFile);
      const stop = await listenFileOpened(openFile);
      // Unmounted while the subscription was being set up: end it now that it is in place.
      if (unmounted) stop();
      else unlisten = stop;
    };
    setUp().catch((error: unknown) => console.error("❌ Error configuring file association:", error));
    return () => {
      unmounted = true;
      unlisten?.();
    };
  }, [openFile]);
}
