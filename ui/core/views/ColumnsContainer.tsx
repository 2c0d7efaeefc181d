import { observer } from "mobx-react-lite";
import type { ReactNode } from "react";
import { ColumnView } from "./ColumnView";
import { PathConnectors } from "./PathConnectors";
import { useStore } from "../commands/store-context";
import "./columns.css";

export interface ColumnsContainerProps {
  /** The main menu, drawn first in the root column's header. */
  mainMenu?: ReactNode;
}

/**
 * The working surface: as many column places as the width allows, filled with the displayed
 * columns from the left (the root column first, unless the edited or selected row lies
 * further right than the places reach); a deeper path is cut at the right. The column that
 * last left the places stays in the page, hidden, until another one leaves.
 */
export const ColumnsContainer = observer(function ColumnsContainer({ mainMenu }: ColumnsContainerProps) {
  const { ui, columns } = useStore();
  const shown = columns.displayedColumns;
  const all = columns.allColumns;
  const places: ReactNode[] = [];
  for (let at = 0; at < ui.maxDisplayedColumns; at++) {
    const column = shown[at];
    // Keyed by column, so that a column keeps its elements (and its editor the focus) when the
    // places move.
    places.push(
      <div
        key={column?.columnId ?? `empty-${at}`}
        className={at === 0 ? "column-place column-place-first" : "column-place"}
        style={
          at === 0
            ? undefined
            : {
                borderLeft: `1px solid ${shown[at - 1] ? "var(--color-app-border)" : "var(--color-app-background2)"}`,
              }
        }
      >
        {column && (
          <ColumnView
            column={column}
            mainMenu={mainMenu}
            afterHidden={column !== all[0] && !shown.includes(all[all.indexOf(column) - 1])}
          />
        )}
      </div>,
    );
  }
  // After the places, so that it keeps its elements when it comes back into one of them.
  const kept = columns.keptColumn;
  // A column whose folder is gone or in the trash would not come back as it is.
  const parent = kept?.parentItem;
  if (kept !== undefined && parent !== undefined && !parent.trashed) {
    places.push(
      <div key={kept.columnId} className="column-kept">
        <ColumnView column={kept} hidden />
      </div>,
    );
  }
  return (
    <div className="columns-container">
      <div id="context-menu-container" />
      <PathConnectors enabled />
      {places}
    </div>
  );
});
