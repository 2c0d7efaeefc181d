import { runInAction } from "mobx";
import { AsyncCommand, Command, type CommandParams } from "../core/commands/command";
import { DocumentTextReader } from "../core/model/document-text-reader";
import type { ItemData } from "../core/model/item";
import { documentSaver } from "./document-saver";
import { HeldText } from "./held-text";
import type { DocumentStore } from "./document-store";
import type { InteractionContext } from "../core/state/interaction-state";
import {
  readDocumentFile,
  showOpenDialog,
  showSaveDialog,
  writeFileAtomically,
  type DialogFilter,
  type DocumentPieces,
} from "../host/files";
import { errorText } from "./save-current-file";

const documentFilters: readonly DialogFilter[] = [{ name: "Tavelin files", extensions: ["tvl"] }];

// New and Open may run while the print dialog is open ("dialog"), but not while an item is
// edited or dragged or the context menu is open.
const fileRequestContexts: readonly InteractionContext[] = ["none", "selection", "dialog"];

/** Closes the open document, if any: no file, an empty pool, nothing to undo or redo. */
export class CloseCurrentFileCommand extends Command {
  override readonly inTransaction = false;

  canExecute(store: DocumentStore): boolean {
    return store.file.currentFile !== null;
  }

  execute(store: DocumentStore): void {
    // Waits for a transaction still open (one that waits for the host), then closes at once.
    store.transactions.whenIdle(() => emptyDocument(store, false));
  }
}

/** Asks for a path, writes an empty document there and opens it. */
export class NewFileCommand extends AsyncCommand {
  override readonly inTransaction = false;
  override readonly whileReading = true;

  canExecute(store: DocumentStore): boolean {
    return fileRequestContexts.includes(store.ui.context);
  }

  execute(store: DocumentStore): Promise<void> {
    return inArrivalOrder(store, async () => {
      // A cancelled dialog leaves the open document as it is.
      const path = await showSaveDialog({ filters: documentFilters });
      if (!path) return;
      await whenIdle(store, () => emptyDocument(store, true));
      // Its last saves end before the new file is written: it may be the same file.
      await documentSaver(store).settled();
      // The first content of a new document is written like every later save.
      await writeFileAtomically(path, store.pool.poolToJSON());
      runInAction(() => {
        store.file.currentFile = path;
        store.file.lastUpdateDate = null;
      });
      addRecentFile(store, path);
    });
  }
}

export interface OpenFileParams extends CommandParams {
  /** The text of the file at `path` when it is being fetched already; otherwise the command reads it. */
  readonly text?: DocumentPieces;
}

/**
 * Opens the document at `path`, or at the path the open dialog gives when there is none. A file
 * that cannot be read or is no valid document leaves the open document as it was, and the
 * reason in `openFailure`.
 */
export class OpenFileCommand extends AsyncCommand<OpenFileParams> {
  override readonly inTransaction = false;
  override readonly whileReading = true;

  canExecute(store: DocumentStore): boolean {
    return fileRequestContexts.includes(store.ui.context);
  }

  execute(store: DocumentStore): Promise<void> {
    const asked = this.params?.path;
    const text = asked ? this.params?.text : undefined;
    return inArrivalOrder(store, async () => {
      // A cancelled dialog leaves the open document as it is; a chosen file replaces it as a
      // named one does, once read, after the open document's saves have ended.
      const path = asked || (await showOpenDialog({ filters: documentFilters }));
      if (!path) return;
      if (!asked) await documentSaver(store).settled();
      let records;
      let loaded;
      let replacedBytes;
      try {
        ({ records, loaded, replacedBytes } = await readRecords(store, path, text ?? readDocumentFile(path)));
      } catch (error) {
        await whenIdle(store, () => {
          // The rows shown while reading may have been selected: they go with their selection.
          if (store.file.loadingFile !== null) emptyDocument(store, true);
          runInAction(() => {
            store.file.loadingFile = null;
            store.file.openFailure = { path, reason: errorText(error) };
          });
        });
        throw error;
      }
      await whenIdle(store, () => {
        if (!loaded) emptyDocument(store, false);
        runInAction(() => {
          // What was selected on the first rows while the rest was read stays selected.
          if (!loaded) {
            store.ui.selection.clear();
            store.ui.path.clear();
            // The document becomes current only once it is loaded, so the load's own commit
            // saves nothing.
            store.pool.loadRecords(records);
          }
          store.file.loadingFile = null;
          store.file.currentFile = path;
          store.file.lastUpdateDate = null;
          store.file.openFailure = null;
          store.file.replacedBytesFile = replacedBytes ? path : null;
        });
      });
      // The host learns the records now, so that the first save carries only its change.
      documentSaver(store)
        .save(path, false)
        .catch((error: unknown) =>
          console.warn("Failed to hand the records of " + path + " to the host:", error),
        );
      addRecentFile(store, path);
    });
  }
}

/**
 * The records of the document at `path`, read and checked while its text arrives; `loaded` when
 * they are in the pool already. Into a view that shows no document, they go as they are read, so
 * that the first rows show while the rest comes: once the first are in, the rest of the text is
 * read a slice per task of the lowest priority, after those that draw the view, even when all of
 * it has come. `replacedBytes` when the file held bytes that are not UTF-8.
 */
async function readRecords(
  store: DocumentStore,
  path: string,
  text: DocumentPieces,
): Promise<{ records: ItemData[]; loaded: boolean; replacedBytes: boolean }> {
  const intoEmptyView = store.file.currentFile === null && store.pool.items.length === 0;
  let shown = false;
  const showLoading = (records: readonly ItemData[]) => {
    store.pool.loadMoreRecords(records);
    if (shown) return;
    shown = true;
    runInAction(() => {
      store.ui.selection.clear();
      store.ui.path.clear();
      store.file.loadingFile = path;
    });
  };
  const reader = new DocumentTextReader(intoEmptyView ? showLoading : undefined);
  const held = new HeldText(reader, () => shown);
  let end;
  try {
    end = await text((piece) => held.add(piece));
  } catch (error) {
    // Nothing of a text that stopped coming goes into the view any more.
    held.drop();
    throw error;
  }
  await held.readAll();
  const records = reader.finish();
  return { records, loaded: shown && reader.handedAll, replacedBytes: end.replacedBytes };
}

// One "file" transaction empties the pool and closes the document, so that the save its commit
// starts is refused; then undo and redo are forgotten.
function emptyDocument(store: DocumentStore, clearSelectionAndPath: boolean): void {
  const { transactions, ui, file, pool } = store;
  // A save still waiting for its frame takes the closing document's changes first.
  documentSaver(store).flush();
  transactions.transaction(
    () => {
      if (clearSelectionAndPath) {
        ui.selection.clear();
        ui.path.clear();
      }
      file.currentFile = null;
      file.lastUpdateDate = null;
      file.saveError = null;
      pool.clear();
    },
    store.triggers.clearPool,
    "file",
  );
  transactions.clearStacks();
}

/** Runs `turn` when no transaction is open, in the order asked; settles with its outcome. */
function whenIdle(store: DocumentStore, turn: () => void): Promise<void> {
  return new Promise((resolve, reject) =>
    store.transactions.whenIdle(() => {
      try {
        turn();
        resolve();
      } catch (error) {
        reject(error);
      }
    }),
  );
}

const requestQueues = new WeakMap<DocumentStore, Promise<void>>();

// New and Open requests run one after another, in the order they arrived: each reads the pool
// and the open document as the one before left them.
function inArrivalOrder(store: DocumentStore, request: () => Promise<void>): Promise<void> {
  const run = (requestQueues.get(store) ?? Promise.resolve()).then(request);
  requestQueues.set(
    store,
    run.catch(() => {}),
  );
  return run;
}

function addRecentFile(store: DocumentStore, path: string): void {
  store.configuration
    .addRecentFile(path)
    .catch((error: unknown) => console.error("Failed to add " + path + " to the recent files:", error));
}
