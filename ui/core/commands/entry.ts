import { anchorOf, selectAndOpen } from "./anchor";
import { Command, type CommandParams } from "./command";
import type { CoreStore } from "./core-store";
import { CreateChildCommand } from "./creation";

// The keyboard's way into a document with nothing selected (the context "none"): a key that
// selects a row of the root column, or in an empty document one that creates its first item.

export interface RootRowParams extends CommandParams {
  readonly edge: "first" | "last";
}

/** Selects and opens the root column's first or last row. */
export class SelectRootRowCommand extends Command<RootRowParams> {
  override readonly inTransaction = false;
  override readonly whileReading = true;
  declare readonly params: RootRowParams;

  canExecute(store: CoreStore): boolean {
    return store.ui.context === "none" && this.row(store) !== undefined;
  }

  execute(store: CoreStore): void {
    const row = this.row(store);
    if (row !== undefined) selectAndOpen(store, row.item.id);
  }

  private row(store: CoreStore) {
    const column = store.columns.getColumnById("root");
    return this.params.edge === "first" ? column?.getFirstItem() : column?.getLastItem();
  }
}

/** Creates the first item of an empty document and edits it, as the empty column's button does. */
export class CreateFirstItemCommand extends CreateChildCommand {
  constructor(trigger: ConstructorParameters<typeof CreateChildCommand>[0]) {
    super(trigger, { parentId: "root" });
  }

  override canExecute(store: CoreStore): boolean {
    const root = store.columns.getColumnById("root");
    return (
      store.ui.context === "none" &&
      anchorOf(store) === undefined &&
      root !== undefined &&
      root.getFirstItem() === undefined &&
      super.canExecute(store)
    );
  }
}
