// The trigger rows of the document commands mapped to the command each builds; the shell joins
// them with the core's into the program's trigger actions.
import type { TriggerActions } from "../core/commands/trigger-actions";
import { commandMap as rows } from "../core/commands/trigger-table";
import { CloseCurrentFileCommand, NewFileCommand, OpenFileCommand } from "./file-commands";
import { KeepOwnVersionCommand, SaveCurrentFileCommand } from "./save-current-file";
import type { DocumentPieces } from "../host/files";

export const documentActions = {
  NewFileWithMouse: () => new NewFileCommand(rows.NewFileWithMouse),
  // Empty parameters: the command asks for the file with the open dialog.
  OpenFileWithMouse: () => new OpenFileCommand(rows.OpenFileWithMouse, {}),
  CloseCurrentFileWithMouse: () => new CloseCurrentFileCommand(rows.CloseCurrentFileWithMouse),
  // The keys of the main menu's entries build the same commands under their own rows.
  NewFileWithKeyboard: () => new NewFileCommand(rows.NewFileWithKeyboard),
  OpenFileWithKeyboard: () => new OpenFileCommand(rows.OpenFileWithKeyboard, {}),
  CloseCurrentFileWithKeyboard: () => new CloseCurrentFileCommand(rows.CloseCurrentFileWithKeyboard),
  // The start-up document comes with its text when it is fetched ahead.
  OpenRecentFileWithCli: ({ path, text }: { readonly path: string; readonly text?: DocumentPieces }) =>
    new OpenFileCommand(rows.OpenRecentFileWithCli, { path, text }),
  SaveFileWithTransaction: () => new SaveCurrentFileCommand(rows.SaveFileWithTransaction),
  KeepOwnVersionWithMouse: () => new KeepOwnVersionCommand(rows.KeepOwnVersionWithMouse),
  // Another program's version of the open document, read again in its place.
  OpenRecentFileWithMouse: ({ path }: { readonly path: string }) =>
    new OpenFileCommand(rows.OpenRecentFileWithMouse, { path }),
} as const satisfies TriggerActions;
