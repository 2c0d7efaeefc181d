// The store that joins the interface's parts, put together here, above the core, where the
// shell starts the interface. The core sees it as a `CoreStore`; the documents as a
// `DocumentStore`.
import type { CoreStore, HostServices } from "../core/commands/core-store";
import { CommandExecutor } from "../core/commands/executor";
import { setProgramStore, useStore } from "../core/commands/store-context";
import { commandMap } from "../core/commands/trigger-table";
import { Pool } from "../core/model/pool";
import { TransactionManager } from "../core/model/transactions";
import { Columns } from "../core/state/columns";
import { UiState } from "../core/state/interaction-state";
import type { DocumentStore } from "../documents/document-store";
import { FileState } from "../documents/file-state";
import { documentActions } from "../documents/document-actions";
import { hostPlatform, runsInHost } from "../host/bridge";
import { readClipboardText, writeClipboardText } from "../host/clipboard";
import { focusWindow } from "../host/window";
import { Configuration } from "./configuration";

/** The host's services as the core reaches them. */
export const bridgeServices: HostServices = {
  get platform() {
    return hostPlatform();
  },
  writeClipboardText,
  readClipboardText,
  focusWindow,
};

/**
 * The interface's single state object. Members are built in this order, each with the store
 * as its back reference; none uses another while being built.
 */
export class RootStore implements CoreStore, DocumentStore {
  readonly pool: Pool;
  readonly columns: Columns;
  readonly ui: UiState;
  readonly commands: CommandExecutor;
  readonly transactions: TransactionManager;
  readonly file: FileState;
  readonly configuration: Configuration;
  readonly triggers = commandMap;
  readonly host: HostServices;

  constructor(host: HostServices = bridgeServices) {
    this.host = host;
    this.pool = new Pool(this);
    this.columns = new Columns(this);
    this.ui = new UiState(this);
    this.commands = new CommandExecutor(this);
    this.transactions = new TransactionManager(this);
    this.file = new FileState(this);
    this.configuration = new Configuration(this);
  }

  /** The after-commit save: only inside the program's window, where there is a file to write. */
  startAutomaticSave(): void {
    if (!runsInHost()) return;
    this.commands.executeCommand(documentActions.SaveFileWithTransaction());
  }
}

let theStore: RootStore | undefined;

/** The interface's one `RootStore`, built on first use (after the bootstrap's set-up). */
export function rootStore(): RootStore {
  if (theStore === undefined) {
    theStore = new RootStore();
    setProgramStore(theStore);
  }
  return theStore;
}

/** The store of the nearest provider; the shell always provides its `RootStore`. */
export function useRootStore(): RootStore {
  return useStore() as RootStore;
}
