import { invoke } from "./bridge";

/** A document's changes that an earlier run could not save, and the file that holds them. */
export interface RecoveryFile {
  readonly document: string;
  readonly file: string;
}

/**
 * The recovery files that earlier runs kept and no start has named yet; the host names each once,
 * so a second call in the same run answers none.
 */
export function takeRecoveryFiles(): Promise<RecoveryFile[]> {
  return invoke<RecoveryFile[]>("take_recovery_files");
}

/**
 * What happened to the page before this one, when its process ended and the host loaded the
 * interface again; null otherwise. The host says it once.
 */
export function takePageRestartNotice(): Promise<string | null> {
  return invoke<string | null>("take_page_restart_notice");
}
