import { listen, invoke, takeStartupDocumentAhead, type Unlisten } from "./bridge";
import { documentPieces, type DocumentPieces } from "./files";

// The documents the host names: the one of the command line, and those of later launches.

/** The document named on the command line. */
export interface StartupDocument {
  readonly path: string;
  /** Its text, when it is fetched ahead while the page starts; otherwise the opener reads it. */
  readonly text?: DocumentPieces;
}

let fetchedAhead: Promise<StartupDocument | null> | null = null;

/**
 * Starts fetching the text of the start-up document that the host's page script asked for, so
 * that it arrives while the interface sets itself up. Called once, as early as the page runs.
 */
export function fetchStartupDocumentAhead(): void {
  fetchedAhead ??= takeFetched();
  // A failure reaches whoever takes the document; until then it is no unhandled one.
  fetchedAhead?.catch(() => {});
}

/**
 * The document named on the command line, handed out once; null when none is pending. The first
 * call takes what was asked for ahead, if anything; every other asks the host.
 */
export function getStartupDocument(): Promise<StartupDocument | null> {
  const ahead = fetchedAhead ?? takeFetched();
  fetchedAhead = null;
  if (ahead) return ahead;
  return invoke<string | null>("get_startup_file").then((path) => (path === null ? null : { path }));
}

function takeFetched(): Promise<StartupDocument | null> | null {
  const asked = takeStartupDocumentAhead();
  if (!asked) return null;
  return asked.then((found) => {
    if (found === null) return null;
    // The opener reports a failure; a text never opened is no unhandled one.
    found.address.catch(() => {});
    found.text.catch(() => {});
    return { path: found.path, text: documentPieces(found.path, found.address, found.text) };
  });
}

/** Calls `handler` with the path of every document the host announces from now on. */
export function listenFileOpened(handler: (path: string) => void): Promise<Unlisten> {
  return listen<string>("file-opened", (record) => handler(record.payload));
}
