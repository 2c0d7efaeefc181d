import { observer } from "mobx-react-lite";
import type { ReactNode } from "react";
import type { Command } from "../core/commands/command";
import { commandMap } from "../core/commands/trigger-table";
import { Icon } from "../core/views/Icon";
import type { IconName } from "../core/views/icon-names";
import { useDocumentStore } from "./document-store";
import { NewFileCommand, OpenFileCommand } from "./file-commands";
import { lastPathSegment, shortenFolderPath } from "./path-text";

// Folder lines longer than this are shortened.
const folderLineLimit = 30;

export interface FileActionListProps {
  /** Called as soon as a new or open command has been started, also when it was refused. */
  onOperationComplete?: () => void;
  className?: string;
}

function FileAction({
  icon,
  onClick,
  children,
}: {
  icon: IconName;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button type="button" className="file-action" onClick={onClick}>
      <Icon name={icon} className={`file-action-icon file-action-icon-${icon}`} />
      {children}
    </button>
  );
}

/** Where the user starts work: new file, open file, and the documents opened lately. */
export const FileActionList = observer(function FileActionList({
  onOperationComplete,
  className = "",
}: FileActionListProps) {
  const store = useDocumentStore();
  const { recentFiles } = store.configuration;
  // Started, not waited for: a dialog the command shows is answered later.
  const start = (command: Command) => {
    store.commands.executeCommand(command);
    onOperationComplete?.();
  };
  const clearRecentFiles = () =>
    store.configuration
      .clearRecentFiles()
      .catch((error: unknown) => console.error("Failed to clear the recent files:", error));

  return (
    <div className={("file-action-list " + className).trim()}>
      <div className="file-action-label">Actions</div>
      <FileAction icon="file" onClick={() => start(new NewFileCommand(commandMap.NewFileWithMouse))}>
        New file
      </FileAction>
      <FileAction
        icon="folder-open"
        // No path: the command asks for one with the open dialog.
        onClick={() => start(new OpenFileCommand(commandMap.OpenFileWithMouse, { path: undefined }))}
      >
        Open file
      </FileAction>
      {recentFiles.length > 0 && (
        <>
          <FileAction icon="trash-can-list" onClick={clearRecentFiles}>
            Clear recent files
          </FileAction>
          <div className="file-action-label file-action-label-recent">Recent files</div>
          {recentFiles.map((path) => (
            <FileAction
              key={path}
              icon="file-text"
              onClick={() => start(new OpenFileCommand(commandMap.OpenFileWithMouse, { path }))}
            >
              <span className="recent-file">
                <span className="recent-file-name">{lastPathSegment(path)}</span>
                <span className="recent-file-folder">{shortenFolderPath(path, folderLineLimit)}</span>
              </span>
            </FileAction>
          ))}
        </>
      )}
    </div>
  );
});
