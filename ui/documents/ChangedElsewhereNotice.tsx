import { observer } from "mobx-react-lite";
import { documentActions } from "./document-actions";
import { useDocumentStore } from "./document-store";
import { lastPathSegment } from "./path-text";
import { changedElsewhere } from "./save-current-file";

/**
 * Shown while the open document's saves are refused because another program changed its file:
 * nothing is written until the user chooses that program's version (read again in the window's
 * place) or this window's (written over it, under the same name).
 */
export const ChangedElsewhereNotice = observer(function ChangedElsewhereNotice() {
  const store = useDocumentStore();
  const path = store.file.currentFile;
  if (path === null || !changedElsewhere(store)) return null;
  const openTheirs = () => store.commands.executeCommand(documentActions.OpenRecentFileWithMouse({ path }));
  const keepMine = () => store.commands.executeCommand(documentActions.KeepOwnVersionWithMouse());
  return (
    <div className="changed-elsewhere" role="alertdialog" aria-labelledby="changed-elsewhere-title">
      <div className="changed-elsewhere-title" id="changed-elsewhere-title">
        Another program changed {lastPathSegment(path)}
      </div>
      <div className="changed-elsewhere-description">
        Your changes since then are not saved. Open the other version in place of yours, or keep yours and
        save it over the other one.
      </div>
      <div className="changed-elsewhere-actions">
        <button type="button" className="changed-elsewhere-open" onClick={openTheirs}>
          Open the other version
        </button>
        <button type="button" className="changed-elsewhere-keep" onClick={keepMine}>
          Keep mine
        </button>
      </div>
    </div>
  );
});
