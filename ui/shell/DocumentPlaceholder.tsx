import { observer } from "mobx-react-lite";
import { useStore } from "../core/views/store-context";
import { MainMenu } from "./MainMenu";

/**
 * Stands where the columns of the open document go until the column view exists: a header with
 * the main menu and the document's path.
 */
export const DocumentPlaceholder = observer(function DocumentPlaceholder() {
  const { file } = useStore();
  return (
    <div className="document-placeholder">
      <div className="document-placeholder-header">
        <MainMenu />
        <span>{file.currentFile}</span>
      </div>
    </div>
  );
});
