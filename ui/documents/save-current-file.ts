import { runInAction } from "mobx";
import { AsyncCommand } from "../core/commands/command";
import { changedElsewhereReason } from "../host/files";
import type { DocumentStore } from "./document-store";
import { documentSaver } from "./document-saver";

/** Resolves once every save started so far has ended, written or failed. */
export function savesSettled(store: DocumentStore): Promise<void> {
  return documentSaver(store).settled();
}

/**
 * Saves the document to its file; run after every commit while a document is open. The work
 * starts once the commit's frame is painted and sends only what changed.
 */
export class SaveCurrentFileCommand extends AsyncCommand {
  override readonly inTransaction = false;
  /** Whether the save replaces a version of the file that another program made. */
  protected readonly overwrite: boolean = false;

  canExecute(store: DocumentStore): boolean {
    return store.file.currentFile !== null;
  }

  async execute(store: DocumentStore): Promise<void> {
    const path = store.file.currentFile;
    if (!path) {
      console.warn("SaveCurrentFileCommand.execute: No current file set, skipping save.");
      return;
    }
    console.log("execute: saving file " + path);
    let outcome;
    try {
      outcome = await documentSaver(store).save(path, true, this.overwrite);
    } catch (error) {
      console.error("execute: failed to save file " + path + ": " + errorText(error));
      // Shown in the window until the next save of the document ends.
      runInAction(() => {
        if (store.file.currentFile === path) store.file.saveError = errorText(error);
      });
      throw error;
    }
    // A newer commit's save carries this one's changes too.
    if (outcome === "superseded") return;
    runInAction(() => {
      // A save that ends after another document was opened tells nothing about that one.
      if (store.file.currentFile !== path) return;
      store.file.lastUpdateDate = new Date();
      store.file.saveError = null;
    });
    console.info("execute: file " + path + " saved successfully");
  }
}

/** Whether the open document's last save was refused because another program changed its file. */
export function changedElsewhere(store: DocumentStore): boolean {
  return store.file.currentFile !== null && store.file.saveError === changedElsewhereReason;
}

/**
 * Saves the window's version of the document over the one another program made, when the user
 * chooses to keep it.
 */
export class KeepOwnVersionCommand extends SaveCurrentFileCommand {
  protected override readonly overwrite = true;

  override canExecute(store: DocumentStore): boolean {
    return changedElsewhere(store);
  }
}

/** The text of a failure: an error's message, or a host's rejection text as it came. */
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
