import { observer } from "mobx-react-lite";
import { useRef, type ReactNode } from "react";
import { CreateChildCommand } from "../commands/creation";
import { OpenPrintDialogCommand } from "../commands/print";
import { SelectCommand } from "../commands/selection";
import { commandMap } from "../commands/trigger-table";
import type { Column } from "../state/columns";
import { ColumnRows } from "./ColumnRows";
import { documentName, saveTimeText } from "./column-header-text";
import { Icon } from "./Icon";
import { IconButton } from "./IconButton";
import { ScrollContainer } from "./ScrollContainer";
import { useStore } from "../commands/store-context";
import "./columns.css";

export interface ColumnViewProps {
  column: Column | undefined;
  /** The main menu, drawn first in the root column's header. */
  mainMenu?: ReactNode;
  /** The column listed before this one is not drawn. */
  afterHidden?: boolean;
  /** The column has left the places: it is kept, out of view, for when it comes back. */
  hidden?: boolean;
}

/** One column: its header, and its rows or the button that creates its first item. */
export const ColumnView = observer(function ColumnView({
  column,
  mainMenu,
  afterHidden = false,
  hidden = false,
}: ColumnViewProps) {
  const store = useStore();
  const { ui } = store;
  const viewport = useRef<HTMLDivElement>(null);
  if (column === undefined || !column.columnId || column.disabled) return null;
  const { columnId, parentItem } = column;
  const rows = column.columnItems;

  const print = () =>
    store.commands.executeCommand(
      new OpenPrintDialogCommand(commandMap.OpenPrintDialogWithKeyboard, { parentId: columnId }),
    );
  const createFirst = () =>
    store.commands.executeCommand(
      new CreateChildCommand(commandMap.CreateItemWithColumnMenu, { parentId: columnId }),
    );
  const back = (parentId: string) =>
    store.commands.executeCommand(new SelectCommand(commandMap.SelectWithLeftClick, { itemId: parentId }));
  const printButton = <IconButton icon="print" onClick={print} />;
  const framed = ui.contextMenu.columnId === columnId && ui.contextHoverType === "context-column";
  const alone = ui.maxDisplayedColumns === 1;

  return (
    <div className="column" data-id={columnId}>
      {framed && <div className="column-context-frame" />}
      {parentItem === undefined ? (
        <div className="column-header column-header-root">
          {mainMenu}
          <RootTitle />
          {printButton}
        </div>
      ) : (
        // Alone in the window, the column stands in for the root column's header and holds the
        // main menu; after a column that is not drawn, it offers the way back to it.
        <div className={alone ? "column-header column-header-root" : "column-header column-header-child"}>
          {alone && mainMenu}
          {afterHidden && (
            <span className="column-header-back">
              <IconButton icon="angle-left" title="Back" onClick={() => back(parentItem.id)} />
            </span>
          )}
          <div className="column-header-title">
            <span className="column-header-parent-text">{" " + parentItem.text}</span>
          </div>
          {printButton}
        </div>
      )}
      <div className="column-content" data-id={columnId}>
        {rows.length > 0 ? (
          <ScrollContainer viewportRef={viewport}>
            <ColumnRows column={column} viewportRef={viewport} hidden={hidden} />
          </ScrollContainer>
        ) : (
          <div className="column-empty">
            <IconButton icon="plus" label="Create a new item" onClick={createFirst} />
          </div>
        )}
      </div>
    </div>
  );
});

/** The open document's name and, once it has been saved, when; or that its latest save failed. */
const RootTitle = observer(function RootTitle() {
  const { file } = useStore();
  const saved = file.lastUpdateDate;
  return (
    <div className="column-header-title">
      <span className="column-header-name">{documentName(file.currentFile ?? file.loadingFile)}</span>
      {file.saveError !== null ? (
        <span className="save-line save-failed" title={file.saveError}>
          <Icon name="warning" /> Not saved
        </span>
      ) : (
        saved !== null && (
          <span className="save-line">
            <Icon name="floppy-disk" /> {saveTimeText(saved, new Date())}
          </span>
        )
      )}
    </div>
  );
});
