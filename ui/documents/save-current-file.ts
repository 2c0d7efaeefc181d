import { runInAction } from "mobx";
import { invoke } from "../host/bridge";
import { AsyncCommand } from "../core/commands/command";
import type { RootStore } from "../core/commands/root-store";

/** Writes the whole document to its file; run after every commit while a document is open. */
export class SaveCurrentFileCommand extends AsyncCommand {
  override readonly inTransaction = false;

  canExecute(store: RootStore): boolean {
    return store.file.currentFile !== null;
  }

  async execute(store: RootStore): Promise<void> {
    const path = store.file.currentFile;
    if (!path) {
      console.warn("SaveCurrentFileCommand.execute: No current file set, skipping save.");
      return;
    }
    // Taken before anything waits, so the text is the state of the commit that started this.
    const content = store.pool.poolToJSON();
    console.log("execute: saving file " + path);
    try {
      await invoke("atomic_write", { filePath: path, content });
    } catch (error) {
      console.error("execute: failed to save file " + path + ": " + errorText(error));
      throw error;
    }
    runInAction(() => {
      store.file.lastUpdateDate = new Date();
    });
    console.info("execute: file " + path + " saved successfully");
  }
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
