import { makeObservable, observableRef } from "mobx";
import type { RootStore } from "../core/commands/root-store";

/** Which document is open, and when it was last saved in this run. */
export class FileState {
  readonly store: RootStore;
  /** Path of the open document as the host gave it; null while none is open. */
  currentFile: string | null = null;
  /** Local time of the last successful save; null until the first save after opening. */
  lastUpdateDate: Date | null = null;
  /** Why the latest save of the open document failed; null once one succeeds, and after opening. */
  saveError: string | null = null;

  constructor(store: RootStore) {
    this.store = store;
    makeObservable(this, {
      currentFile: observableRef,
      lastUpdateDate: observableRef,
      saveError: observableRef,
    });
  }
}
