import type { Pool } from "../model/pool";
import type { Columns } from "./columns";
import type { UiState } from "./interaction-state";

/** The open document as the core sees it: which one, and when it was last saved in this run. */
export interface OpenDocument {
  /** Path of the open document; null while none is open. */
  readonly currentFile: string | null;
  /**
   * Path of the document being read while none is open: its rows show as they come, and nothing
   * applies to them until it is open. Null otherwise.
   */
  readonly loadingFile: string | null;
  /** Local time of the last successful save; null until the first save after opening. */
  readonly lastUpdateDate: Date | null;
  /** Why the latest save failed; null once one succeeds, and after opening. */
  readonly saveError: string | null;
}

/** What the columns and the interaction state reach through their back reference to the store. */
export interface StateStore {
  readonly pool: Pool;
  readonly columns: Columns;
  readonly ui: UiState;
  readonly file: OpenDocument;
}
