// The host's update commands and events, and the restart that follows an installation.
import { invoke, listen, type Unlisten } from "./bridge";

export interface UpdateCheckResult {
  version: string;
  date: string | null;
  body: string | null;
  available: boolean;
  /** False where this copy cannot replace itself: the update is announced without an install button. */
  installable: boolean;
}

export type UpdateDownloadEvent =
  | { event: "Started"; data: { content_length: number | null } }
  | { event: "Progress"; data: { chunk_length: number } }
  | { event: "Finished" };

/** Asks the host whether a newer release exists for `target`; the host keeps what it found. */
export function checkForUpdate(target: string): Promise<UpdateCheckResult> {
  return invoke<UpdateCheckResult>("check_for_update", { target });
}

/** Downloads, verifies and starts the update the last check found; rejects with the host's text. */
export function downloadAndInstallUpdate(): Promise<void> {
  return invoke<void>("download_and_install_update");
}

/** Follows the download's progress; resolves once the subscription is in place. */
export function onUpdateDownloadEvent(handler: (event: UpdateDownloadEvent) => void): Promise<Unlisten> {
  return listen<UpdateDownloadEvent>("update-download-event", (record) => handler(record.payload));
}

/** Starts the program anew. */
export function relaunch(): Promise<void> {
  return invoke<void>("plugin:process|restart");
}
