import type { RootStore } from "../core/commands/root-store";
import { commandMap } from "../core/commands/trigger-table";
import { CloseCurrentFileCommand } from "../documents/file-commands";

/** Closes the open document as the main menu's entry does, back to the start screen. */
export function closeDocument(store: RootStore): void {
  store.commands.executeCommand(new CloseCurrentFileCommand(commandMap.CloseCurrentFileWithMouse));
}
