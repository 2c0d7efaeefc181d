import { Type, type TSchema } from "@sinclair/typebox";
import { schemaChecker, type SchemaChecker } from "../core/model/schemas";
import { actionBound, makeObservable, observableRef, runInAction } from "mobx";
import { isAbsolutePath } from "../documents/path-text";
import type { RootStore } from "./root-store";
import {
  openSettingsStore,
  readSetting,
  writeSetting,
  type SettingsStoreHandle,
} from "../host/settings-store";

import type { PrintOption } from "../printing/print-store";

export type { PrintOption };
export type UpdateChannel = "stable" | "beta";

export interface Settings {
  lastPrinter: string;
  printBreadcrumb: boolean;
  printOption: PrintOption;
  recentFiles: readonly string[];
  userAcceptedErrorReporting: boolean;
  updateChannel: UpdateChannel;
}

type SettingKey = keyof Settings;

export const settingsFileName = "configuration.json";
const maxRecentFiles = 10;
const relativeRecentFile = "Recent files: relative path left out:";

const settingDefaults: Readonly<Settings> = Object.freeze({
  lastPrinter: "",
  printBreadcrumb: true,
  printOption: "individual",
  recentFiles: Object.freeze([]),
  userAcceptedErrorReporting: false,
  updateChannel: "stable",
});

const settingSchemas: { readonly [K in SettingKey]: TSchema } = {
  lastPrinter: Type.String(),
  printBreadcrumb: Type.Boolean(),
  printOption: Type.Union([
    Type.Literal("individual"),
    Type.Literal("individual_recursive"),
    Type.Literal("folder_or_task"),
    Type.Literal("folder_or_task_recursive"),
  ]),
  recentFiles: Type.Array(Type.String()),
  userAcceptedErrorReporting: Type.Boolean(),
  updateChannel: Type.Union([Type.Literal("stable"), Type.Literal("beta")]),
};

const settingKeys = Object.keys(settingDefaults) as SettingKey[];

const settingCheckers = Object.fromEntries(
  settingKeys.map((key) => [key, schemaChecker(settingSchemas[key])]),
) as { readonly [K in SettingKey]: SchemaChecker<TSchema> };

/**
 * Consent to error reports is exactly the form the switch writes, {"value": true}; anything else is
 * none. The switch and both reporters read it alike, so the switch never shows off while reports go.
 */
export function isConsent(stored: unknown): boolean {
  return (
    typeof stored === "object" &&
    stored !== null &&
    !Array.isArray(stored) &&
    Object.keys(stored).length === 1 &&
    (stored as { value?: unknown }).value === true
  );
}

/**
 * A setting as the file holds it: the member "value" of its wrapper. A bare value, a null, or a
 * value of the wrong type (a text where a list is expected) counts as absent, so no view meets it.
 */
function storedSetting<K extends SettingKey>(key: K, stored: unknown): Settings[K] {
  if (key === "userAcceptedErrorReporting") return isConsent(stored) as Settings[K];
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return settingDefaults[key];
  const value = (stored as { value?: unknown }).value;
  if (value === null || value === undefined || !settingCheckers[key].check(value))
    return settingDefaults[key];
  if (key === "recentFiles") return absoluteRecentFiles(value as string[]) as Settings[K];
  return value as Settings[K];
}

/** The stored recent files without relative ones, which an older start stored as typed. */
function absoluteRecentFiles(paths: readonly string[]): readonly string[] {
  const relative = paths.filter((path) => !isAbsolutePath(path));
  for (const path of relative) console.warn(relativeRecentFile, path);
  return relative.length === 0 ? paths : paths.filter(isAbsolutePath);
}

/** A change waiting for the load: applied again on top of the stored settings once they are in. */
interface PendingChange {
  readonly key: SettingKey;
  readonly next: (current: never) => unknown;
  resolve(): void;
  reject(error: unknown): void;
}

/**
 * The user's settings as observable fields, loaded once from "configuration.json" at start and
 * written back through the host's settings store on every change. A change made before the load
 * has ended is merged onto the stored values, never replacing them with ones computed from the
 * defaults.
 */
export class Configuration implements Settings {
  readonly store: RootStore;
  /** The open settings store; while none, changes live in memory only. */
  settingsFile: SettingsStoreHandle | null = null;
  lastPrinter = settingDefaults.lastPrinter;
  printBreadcrumb = settingDefaults.printBreadcrumb;
  printOption: PrintOption = settingDefaults.printOption;
  /** Newest first, no duplicates, at most ten when added to; replaced as a whole on every change. */
  recentFiles: readonly string[] = settingDefaults.recentFiles;
  userAcceptedErrorReporting = settingDefaults.userAcceptedErrorReporting;
  updateChannel: UpdateChannel = settingDefaults.updateChannel;

  private loading: Promise<void> | null = null;
  private pendingChanges: PendingChange[] = [];

  constructor(store: RootStore) {
    this.store = store;
    makeObservable<Configuration, "applyChange">(this, {
      settingsFile: observableRef,
      lastPrinter: observableRef,
      printBreadcrumb: observableRef,
      printOption: observableRef,
      recentFiles: observableRef,
      userAcceptedErrorReporting: observableRef,
      updateChannel: observableRef,
      fetchConfig: actionBound,
      updateConfigValue: actionBound,
      updateLastPrinter: actionBound,
      updatePrintBreadcrumb: actionBound,
      updatePrintOption: actionBound,
      updateUserAcceptedErrorReporting: actionBound,
      addRecentFile: actionBound,
      clearRecentFiles: actionBound,
      applyChange: actionBound,
    });
    void this.fetchConfig();
  }

  /** Loads the settings; completes when the load has ended, and never fails. */
  fetchConfig(): Promise<void> {
    this.loading ??= this.load();
    return this.loading;
  }

  /** Sets a setting and writes it; completes once the store holds it, rejects when that write fails. */
  updateConfigValue<K extends SettingKey>(key: K, value: Settings[K]): Promise<void> {
    return this.applyChange(key, () => value);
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

  /**
   * Puts the path first; an equal entry (exact text) moves rather than repeats. A relative path is
   * not kept: it would name another file, or none, once the program starts in another folder.
   */
  addRecentFile(path: string): Promise<void> {
    if (!isAbsolutePath(path)) {
      console.warn(relativeRecentFile, path);
      return Promise.resolve();
    }
    return this.applyChange("recentFiles", (current) =>
      [path, ...current.filter((entry) => entry !== path)].slice(0, maxRecentFiles),
    );
  }

  clearRecentFiles(): Promise<void> {
    return this.applyChange("recentFiles", () => []);
  }

  private applyChange<K extends SettingKey>(
    key: K,
    next: (current: Settings[K]) => Settings[K],
  ): Promise<void> {
    (this as Settings)[key] = next(this[key]);
    if (!this.loading) return this.writeKey(key);
    return new Promise((resolve, reject) => this.pendingChanges.push({ key, next, resolve, reject }));
  }

  /** Writes the setting's present value; read now, before anything waits. */
  private writeKey(key: SettingKey): Promise<void> {
    const handle = this.settingsFile;
    if (handle === null) return Promise.resolve();
    return writeSetting(handle, key, { value: this[key] });
  }

  private async load(): Promise<void> {
    let loaded: Settings = settingDefaults;
    try {
      const handle = await openSettingsStore(settingsFileName, true);
      runInAction(() => (this.settingsFile = handle));
      const stored = await Promise.all(settingKeys.map((key) => readSetting(handle, key)));
      loaded = Object.fromEntries(
        settingKeys.map((key, index) => [key, storedSetting(key, stored[index])]),
      ) as unknown as Settings;
    } catch {
      // A store that cannot be opened or read leaves every setting at its default, silently.
    }
    const writes = runInAction(() => {
      Object.assign(this, loaded);
      this.loading = null;
      const changes = this.pendingChanges.splice(0);
      for (const { key, next } of changes)
        (this as Settings)[key] = (next as (current: unknown) => never)(this[key]);
      return changes.map((change) => ({ change, write: this.writeKey(change.key) }));
    });
    for (const { change, write } of writes) write.then(change.resolve, change.reject);
  }
}
