import { actionBound, makeObservable, observableRef } from "mobx";
import type { RootStore } from "../core/commands/root-store";

export type PrintOption =
  "individual" | "individual_recursive" | "folder_or_task" | "folder_or_task_recursive";
export type UpdateChannel = "stable" | "beta";

export interface Settings {
  lastPrinter: string;
  printBreadcrumb: boolean;
  printOption: PrintOption;
  recentFiles: readonly string[];
  userAcceptedErrorReporting: boolean;
  updateChannel: UpdateChannel;
}

const maxRecentFiles = 10;

/**
 * The user's settings as observable fields, each starting at its default. For now they live
 * in memory only: nothing is read from or written to the settings file.
 */
export class Configuration implements Settings {
  readonly store: RootStore;
  lastPrinter = "";
  printBreadcrumb = true;
  printOption: PrintOption = "individual";
  /** Newest first, no duplicates, at most ten; replaced as a whole on every change. */
  recentFiles: readonly string[] = [];
  userAcceptedErrorReporting = false;
  updateChannel: UpdateChannel = "stable";

  constructor(store: RootStore) {
    this.store = store;
    makeObservable(this, {
      lastPrinter: observableRef,
      printBreadcrumb: observableRef,
      printOption: observableRef,
      recentFiles: observableRef,
      userAcceptedErrorReporting: observableRef,
      updateChannel: observableRef,
      updateConfigValue: actionBound,
      updateLastPrinter: actionBound,
      updatePrintBreadcrumb: actionBound,
      updatePrintOption: actionBound,
      updateUserAcceptedErrorReporting: actionBound,
      addRecentFile: actionBound,
      clearRecentFiles: actionBound,
    });
  }

  /** Sets a setting; completes once the settings have taken the value. */
  async updateConfigValue<K extends keyof Settings>(key: K, value: Settings[K]): Promise<void> {
    (this as Settings)[key] = value;
  }

  updateLastPrinter(printer: string): Promise<void> {
    return this.updateConfigValue("lastPrinter", printer);
  }

  updatePrintBreadcrumb(flag: boolean): Promise<void> {
    return this.updateConfigValue("printBreadcrumb", flag);
  }

  updatePrintOption(option: PrintOption): Promise<void> {
    return this.updateConfigValue("printOption", option);
  }

  updateUserAcceptedErrorReporting(flag: boolean): Promise<void> {
    return this.updateConfigValue("userAcceptedErrorReporting", flag);
  }

  /** Puts the path first; an equal entry (exact text) moves rather than repeats. */
  addRecentFile(path: string): Promise<void> {
    const rest = this.recentFiles.filter((entry) => entry !== path);
    return this.updateConfigValue("recentFiles", [path, ...rest].slice(0, maxRecentFiles));
  }

  clearRecentFiles(): Promise<void> {
    return this.updateConfigValue("recentFiles", []);
  }
}
