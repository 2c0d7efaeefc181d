import { fetchHostText, invoke, type TextPieces } from "./bridge";

// The host's file services: native open and save dialogs, and whole text files.

export interface DialogFilter {
  readonly name: string;
  /** Extensions without the dot. */
  readonly extensions: readonly string[];
}

export interface DialogOptions {
  readonly filters?: readonly DialogFilter[];
  readonly title?: string;
  readonly defaultPath?: string;
}

/** The host's save dialog: the chosen path, or null when the user cancelled. */
export function showSaveDialog(options: DialogOptions = {}): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", { ...options });
}

/** The host's open dialog for one file (no folder): the chosen path, or null when cancelled. */
export function showOpenDialog(options: DialogOptions = {}): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|open", { ...options, multiple: false, directory: false });
}

/** What the host tells of a document file's text once it is whole. */
export interface DocumentTextEnd {
  /** The file held bytes that are not UTF-8: each sequence of them reads as U+FFFD. */
  readonly replacedBytes: boolean;
}

/**
 * A document file's text on its way: called with a reader of its pieces, it hands each piece on
 * as it arrives and settles once the text is whole. The text is UTF-8, a leading byte order mark
 * left out.
 */
export type DocumentPieces = (onPiece: (piece: string) => void) => Promise<DocumentTextEnd>;

// Ends the address of a text whose file held bytes that are not UTF-8; a fragment, which no
// fetch sends.
const replacedBytesMark = "#replaced-bytes";

/**
 * The text of a document file. The host reads and checks the file on a worker and keeps its bytes
 * for one fetch from the program's own page, so that the text never travels inside a bridge
 * message; the page reads it while it arrives.
 */
export function readDocumentFile(path: string): DocumentPieces {
  return documentPieces(path, invoke<string>("open_document_text", { path }));
}

/**
 * The text of the document at `path`, from the address the host's `open_document_text` answered;
 * `fetched` is that text when its fetch has begun already.
 */
export function documentPieces(
  path: string,
  address: Promise<string>,
  fetched?: Promise<TextPieces>,
): DocumentPieces {
  return async (onPiece) => {
    const answered = await address;
    const replacedBytes = answered.endsWith(replacedBytesMark);
    const kept = replacedBytes ? answered.slice(0, -replacedBytesMark.length) : answered;
    // What the reader of the pieces threw is its own reason, not the fetch's; `read` rejects with it.
    let readerFailed = false;
    const readPiece = (piece: string) => {
      try {
        onPiece(piece);
      } catch (error) {
        readerFailed = true;
        throw error;
      }
    };
    try {
      await (await (fetched ?? fetchHostText(kept))).read(readPiece);
    } catch (error) {
      if (readerFailed) throw error;
      throw (
        "failed to read " + path + ": its text could not be fetched from the host (" + String(error) + ")"
      );
    }
    return { replacedBytes };
  };
}

/**
 * Replaces the file at the path with the text's UTF-8 bytes, or creates it, so that it holds at
 * every moment either its old or its whole new content. The host runs the writes of one path one
 * after another, in the order they were asked for.
 */
export async function writeFileAtomically(path: string, content: string): Promise<void> {
  await invoke("atomic_write", { filePath: path, content });
}

/** One save message: what changed in a document's records since the message before. */
export interface DocumentChangesMessage {
  /** The host forgets the path's records first; this and the next messages carry them all. */
  readonly reset: boolean;
  /** Ranks of records that are gone. */
  readonly removed: readonly number[];
  /** Records by rank, as compact JSON text; the ranks in ascending order are the document's order. */
  readonly changed: readonly (readonly [number, string])[];
  /** Write the file, atomically, once these changes are in. */
  readonly write: boolean;
  /** Write even over a version of the file that another program made since it was read or saved. */
  readonly overwrite?: boolean;
}

/** The host's reason for refusing a save over a version of the file that another program made. */
export const changedElsewhereReason =
  "the file was changed by another program since this window read or saved it";

/**
 * Hands the host a change of the document's records; it keeps them per path and, when asked,
 * writes the whole document from them on a worker, with the same atomic replacement as
 * `writeFileAtomically`. Messages and writes of one path run one after another.
 */
export async function saveDocumentChanges(path: string, message: DocumentChangesMessage): Promise<void> {
  await invoke("save_document_changes", { filePath: path, ...message });
}
