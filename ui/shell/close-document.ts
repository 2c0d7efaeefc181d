import { documentActions } from "../documents/document-actions";
import type { RootStore } from "./root-store";

/** Closes the open document as the main menu's entry does, back to the start screen. */
export function closeDocument(store: RootStore): void {
  store.commands.executeCommand(documentActions.CloseCurrentFileWithMouse());
}
