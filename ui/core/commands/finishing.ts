import { contextIsOneOf } from "./anchor";
import { Command } from "./command";
import type { CoreStore } from "./core-store";
import type { Trigger } from "./trigger-table";

export interface ChangeFinishedParams {
  readonly itemId: string;
  readonly value: boolean;
}

/** Sets one item's finished flag, as its check box asks; selection and editing stay. */
export class ChangeFinishedCommand extends Command<ChangeFinishedParams> {
  declare readonly params: ChangeFinishedParams;

  constructor(trigger: Trigger, params: ChangeFinishedParams) {
    super(trigger, params);
  }

  canExecute(store: CoreStore): boolean {
    return contextIsOneOf(store, ["selection", "none", "edition"]);
  }

  execute(store: CoreStore): void {
    store.pool.getItemById(this.params.itemId)?.updateFinished(this.params.value);
  }
}

/**
 * Opens every selected item when all are finished, else finishes them all (those already
 * finished get a fresh finish time). Folders' own flags change too.
 */
export class ToggleFinishedCommand extends Command {
  canExecute(store: CoreStore): boolean {
    return store.ui.context === "selection";
  }

  execute(store: CoreStore): void {
    const { pool } = store;
    const items = store.ui.selection.flatMap((id) => pool.getItemById(id) ?? []);
    const allFinished = items.every((item) => item.finished);
    for (const item of items) item.updateFinished(!allFinished);
  }
}
