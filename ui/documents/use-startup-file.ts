import { useCallback, useEffect } from "react";
import { useStore } from "../core/commands/store-context";
import type { Unlisten } from "../host/bridge";
import type { DocumentPieces } from "../host/files";
import { getStartupDocument, listenFileOpened } from "../host/startup-file";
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
    (path: string, text?: DocumentPieces) => {
      console.log("🎉 Opening file:", path);
      commands.executeCommand(documentActions.OpenRecentFileWithCli({ path, text }));
    },
    [commands],
  );

  useEffect(() => {
    let unlisten: Unlisten | null = null;
    let unmounted = false;
    const setUp = async () => {
      const startupDocument = await getStartupDocument();
      if (startupDocument) openFile(startupDocument.path, startupDocument.text);
      const stop = await listenFileOpened((path) => openFile(path));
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
