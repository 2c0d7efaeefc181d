import { Command } from "../core/commands/command";

// The new, open and close commands as the menus and the file actions run them. This build has no
// documents on disk yet: each command refuses, so running it does nothing.

abstract class UnavailableFileCommand extends Command {
  override readonly inTransaction = false;

  canExecute(): boolean {
    return false;
  }

  execute(): void {}
}

/** Creates a document through the save dialog. */
export class NewFileCommand extends UnavailableFileCommand {}

/** Opens the document at `params.path`, or the one chosen in the open dialog when it is unset. */
export class OpenFileCommand extends UnavailableFileCommand {}

/** Closes the open document. */
export class CloseCurrentFileCommand extends UnavailableFileCommand {}
