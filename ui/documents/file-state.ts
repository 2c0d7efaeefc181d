import { makeObservable, observableRef } from "mobx";
import type { DocumentStore } from "./document-store";

/** Which document is open, and when it was last saved in this run. */
export class FileState {
  readonly store: DocumentStore;
  /** Path of the open document as the host gave it; null while none is open. */
  currentFile: string | null = null;
  /** Local time of the last successful save; null until the first save after opening. */
  lastUpdateDate: Date | null = null;

  constructor(store: DocumentStore) {
    this.store = store;
    makeObservable(this, { currentFile: observableRef, lastUpdateDate: observableRef });
  }
}
