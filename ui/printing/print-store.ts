import type { CoreStore } from "../core/commands/core-store";
import { useStore } from "../core/commands/store-context";

/** The four print modes the ticket builder knows. */
export type PrintOption =
  "individual" | "individual_recursive" | "folder_or_task" | "folder_or_task_recursive";

/** The print part of the settings: what the dialog shows and saves at every change. */
export interface PrintSettings {
  readonly lastPrinter: string;
  readonly printOption: PrintOption;
  readonly printBreadcrumb: boolean;
  updateLastPrinter(printer: string): Promise<void>;
  updatePrintOption(option: PrintOption): Promise<void>;
  updatePrintBreadcrumb(flag: boolean): Promise<void>;
}

/** The store as printing sees it: the core's members and the print settings. */
export interface PrintStore extends CoreStore {
  readonly configuration: PrintSettings;
}

/** The store of the nearest provider; the shell always provides one with the print settings. */
export function usePrintStore(): PrintStore {
  return useStore() as PrintStore;
}
