import { makeObservable, observableRef } from "mobx";
import type { DocumentStore } from "./document-store";

/** A document that could not be opened, and the reason the read or the document check gave. */
export interface OpenFailure {
  readonly path: string;
  readonly reason: string;
}

/** Which document is open, and when it was last saved in this run. */
export class FileState {
  readonly store: DocumentStore;
  /** Path of the open document as the host gave it; null while none is open. */
  currentFile: string | null = null;
  /** Path of the document whose rows show while it is read into an empty view; null otherwise. */
  loadingFile: string | null = null;
  /** Local time of the last successful save; null until the first save after opening. */
  lastUpdateDate: Date | null = null;
  /** Why the latest save of the open document failed; null once one succeeds, and after opening. */
  saveError: string | null = null;
  /** The latest open that failed and why; null once an open succeeds. */
  openFailure: OpenFailure | null = null;
  /** The path of the document last opened when its file held bytes that are not UTF-8; else null. */
  replacedBytesFile: string | null = null;

  constructor(store: DocumentStore) {
    this.store = store;
    makeObservable(this, {
      currentFile: observableRef,
      loadingFile: observableRef,
      lastUpdateDate: observableRef,
      saveError: observableRef,
      openFailure: observableRef,
      replacedBytesFile: observableRef,
    });
  }
}
