import type { ModelStore } from "../model/model-store";
import type { TransactionManager } from "../model/transactions";
import type { Pool } from "../model/pool";
import type { Columns } from "../state/columns";
import type { UiState } from "../state/interaction-state";
import type { OpenDocument } from "../state/state-store";
import type { CommandExecutor } from "./executor";
import type { CommandMap } from "./trigger-table";

/**
 * The host's services the core uses, handed in when the store is built so that no core module
 * reaches the bridge itself.
 */
export interface HostServices {
  /** The running platform's name ("linux", "windows", "macos"); fixed for the run. */
  readonly platform: string;
  /** Replaces the clipboard's whole content with `text`; rejects with the host's error text. */
  writeClipboardText(text: string): Promise<void>;
  /** The clipboard's current text; null when it holds none. Rejects with the host's error text. */
  readClipboardText(): Promise<string | null>;
  /** Gives the window the keyboard focus; rejects with the host's text. */
  focusWindow(): Promise<void>;
}

/**
 * The store as the interface core sees it: the members commands, key handling and views use.
 * The whole store (with the document and settings members) is put together by the shell.
 */
export interface CoreStore extends ModelStore {
  readonly pool: Pool;
  readonly columns: Columns;
  readonly ui: UiState;
  readonly file: OpenDocument;
  readonly transactions: TransactionManager;
  readonly commands: CommandExecutor;
  readonly triggers: CommandMap;
  readonly host: HostServices;
}
