import type { RootStore } from "../commands/root-store";

/**
 * The column view model: the root column and one column per id of `ui.path`, each listing
 * its parent's children. Derived from the pool and the interaction state whenever read.
 */
export class Columns {
  readonly store: RootStore;

  constructor(store: RootStore) {
    this.store = store;
  }
}
