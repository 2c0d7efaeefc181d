import type { CoreStore } from "../core/commands/core-store";
import { useStore } from "../core/commands/store-context";
import type { FileState } from "./file-state";

/** The recent-files part of the settings, which opening and closing documents keep. */
export interface RecentFiles {
  readonly recentFiles: readonly string[];
  addRecentFile(path: string): Promise<void>;
  clearRecentFiles(): Promise<void>;
}

/** The store as the documents see it: the core's members, the open document and recent files. */
export interface DocumentStore extends CoreStore {
  readonly file: FileState;
  readonly configuration: RecentFiles;
}

/** The store of the nearest provider; the shell always provides one with the document members. */
export function useDocumentStore(): DocumentStore {
  return useStore() as DocumentStore;
}
