import { Configuration } from "../../shell/configuration";
import { FileState } from "../../documents/file-state";
import { SaveCurrentFileCommand } from "../../documents/save-current-file";
import type { ModelStore } from "../model/model-store";
import { Pool } from "../model/pool";
import { TransactionManager } from "../model/transactions";
import { Columns } from "../state/columns";
import { UiState } from "../state/interaction-state";
import { CommandExecutor } from "./executor";
import { commandMap } from "./trigger-table";

/**
 * The interface's single state object. Members are built in this order, each with the store
 * as its back reference; none uses another while being built.
 */
export class RootStore implements ModelStore {
  readonly pool: Pool;
  readonly columns: Columns;
  readonly ui: UiState;
  readonly commands: CommandExecutor;
  readonly transactions: TransactionManager;
  readonly file: FileState;
  readonly configuration: Configuration;
  readonly triggers = commandMap;

  constructor() {
    this.pool = new Pool(this);
    this.columns = new Columns(this);
    this.ui = new UiState(this);
    this.commands = new CommandExecutor(this);
    this.transactions = new TransactionManager(this);
    this.file = new FileState(this);
    this.configuration = new Configuration(this);
  }

  startAutomaticSave(): void {
    this.commands.executeCommand(new SaveCurrentFileCommand(commandMap.SaveFileWithTransaction));
  }
}

let theStore: RootStore | undefined;

/** The interface's one `RootStore`, built on first use (after the bootstrap's set-up). */
export function rootStore(): RootStore {
  theStore ??= new RootStore();
  return theStore;
}
