import { Icon } from "../core/views/Icon";
import { FileActionList } from "../documents/FileActionList";
import { VersionLabel } from "./VersionLabel";

/** Fills the window while no document is open: the file actions, and the version below them. */
export function StartScreen() {
  return (
    <div className="start-screen">
      <div className="start-screen-card">
        <div className="start-screen-head">
          <Icon name="files" className="start-screen-icon" />
          <div>
            <div className="start-screen-title">No File Open</div>
            <div className="start-screen-subtitle">Create a new file or open an existing one</div>
          </div>
        </div>
        <FileActionList />
      </div>
      <VersionLabel className="start-screen-version" showPrefix showName />
    </div>
  );
}
