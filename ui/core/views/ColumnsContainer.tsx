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
 * The working surface: as many column places as the width allows, the root column first,
 * then the columns of the open path; a deeper path is cut at the right.
 */
export const ColumnsContainer = observer(function ColumnsContainer({ mainMenu }: ColumnsContainerProps) {
  const { ui, columns } = useStore();
  const all = columns.allColumns;
  const places: ReactNode[] = [];
  for (let at = 1; at < ui.maxDisplayedColumns; at++) {
    const column = all[at];
    places.push(
      <div
        key={at}
        className="column-place"
        style={{
          borderLeft: `1px solid ${all[at - 1] ? "var(--color-app-border)" : "var(--color-app-background2)"}`,
        }}
      >
        {column && <ColumnView key={column.columnId} column={column} />}
      </div>,
    );
  }
  return (
    <div className="columns-container">
      <div id="context-menu-container" />
      <PathConnectors enabled />
      <div className="column-place column-place-root">
        <ColumnView column={all[0]} mainMenu={mainMenu} />
      </div>
      {places}
    </div>
  );
});
