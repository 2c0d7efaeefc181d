import type { IObservableArray } from "mobx";
import type { Pool } from "./pool";
import type { TransactionManager, TransactionTrigger } from "./transactions";

/**
 * What the pool, its items and the transaction manager reach through their back reference
 * to the root store. The root store, built above this layer, provides it.
 */
export interface ModelStore {
  readonly pool: Pool;
  readonly transactions: TransactionManager;
  /**
   * The interaction state's selection and open path, saved and restored by transactions, and the
   * end of an editing whose item an undo or redo took out of the tree.
   */
  readonly ui: {
    readonly selection: IObservableArray<string>;
    readonly path: IObservableArray<string>;
    endEditingOutsideRoot(): void;
  };
  /** The trigger table; the model's own transactions run under these rows. */
  readonly triggers: { readonly applyInverse: TransactionTrigger; readonly replacePool: TransactionTrigger };
  /** Called after every committed transaction: starts the automatic save, without waiting for it. */
  startAutomaticSave(): void;
}
