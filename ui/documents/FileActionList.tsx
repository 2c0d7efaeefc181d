import { commandMap } from "../core/commands/trigger-table";
import { Icon } from "../core/views/Icon";
import { useStore } from "../core/views/store-context";
import { NewFileCommand, OpenFileCommand } from "./file-commands";

/** Where the user starts work: new file and open file. */
export function FileActionList({ onOperationComplete }: { onOperationComplete?: () => void }) {
  const store = useStore();
  const run = (command: NewFileCommand | OpenFileCommand) => {
    store.commands.executeCommand(command);
    onOperationComplete?.();
  };
  return (
    <div className="file-action-list">
      <div className="file-action-label">Actions</div>
      <button className="file-action" onClick={() => run(new NewFileCommand(commandMap.NewFileWithMouse))}>
        <Icon name="file" className="file-action-icon" />
        New file
      </button>
      <button
        className="file-action"
        onClick={() => run(new OpenFileCommand(commandMap.OpenFileWithMouse, { path: undefined }))}
      >
        <Icon name="folder-open" className="file-action-icon" />
        Open file
      </button>
    </div>
  );
}
