import { listen, invoke, type Unlisten } from "./bridge";

// The documents the host names: the one of the command line, and those of later launches.

/** The document named on the command line, handed out once; null when none is pending. */
export function getStartupFile(): Promise<string | null> {
  return invoke<string | null>("get_startup_file");
}

/** Calls `handler` with the path of every document the host announces from now on. */
export function listenFileOpened(handler: (path: string) => void): Promise<Unlisten> {
  return listen<string>("file-opened", (record) => handler(record.payload));
}
