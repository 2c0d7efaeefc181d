import { observer } from "mobx-react-lite";
import { useEffect, useRef, type MouseEvent } from "react";
import { CreateItemCommand } from "../commands/creation";
import { ChangeFinishedCommand } from "../commands/finishing";
import { commandMap } from "../commands/trigger-table";
import type { Item } from "../model/item";
import type { ColumnItem, RowState } from "../state/columns";
import { CheckBox } from "./CheckBox";
import { DragClone } from "./DragClone";
import { Icon } from "./Icon";
import { ItemEditor } from "./ItemEditor";
import { ProgressRing } from "./ProgressRing";
import { useStore } from "../commands/store-context";
import { useComputed } from "./use-computed";
import "./item-row.css";

/** Extra space above the first row of a list and below its last, in pixels. */
export const LIST_TOP_PADDING = 12;
export const LIST_BOTTOM_PADDING = 60;

export interface ColumnItemViewProps {
  columnItem: ColumnItem;
  /** The rows just above and below in the column; absent at the list's ends. */
  previous?: ColumnItem;
  next?: ColumnItem;
  /** Whether a folder's ring shows its progress yet; until then it is drawn empty. */
  progressShown: boolean;
  /** The row's column is kept out of view: the row keeps its look until it is shown again. */
  hidden?: boolean;
}

/** What of the row follows the interaction state. */
interface RowLook {
  state: RowState;
  dimmed: boolean;
  joinedAbove: boolean;
  joinedBelow: boolean;
  buttonHidden: boolean;
}

/** Runs of these states read as one block. */
function joins(state: RowState, neighbour: ColumnItem | undefined): boolean {
  return (state === "selected" || state === "context-selection") && neighbour?.state === state;
}

interface RowMarkerProps {
  item: Item;
  folder: boolean;
  progressShown: boolean;
  /** Drawn in white: the row is selected or on the path. */
  lit: boolean;
  dimmed: boolean;
}

/**
 * A row's marker: a folder's progress ring or a task's check box. A view of its own, so that a
 * change of the row's state that leaves these props alone (editing begins or ends in another
 * row) does not redraw the marker's picture in every drawn row.
 */
const RowMarker = observer(function RowMarker({ item, folder, progressShown, lit, dimmed }: RowMarkerProps) {
  const store = useStore();
  const toggleFinished = (event: MouseEvent) => {
    event.stopPropagation();
    store.commands.executeCommand(
      new ChangeFinishedCommand(commandMap.ChangeFinishedWithMouse, {
        itemId: item.id,
        value: !item.finished,
      }),
    );
  };
  return (
    <div className="item-marker" style={{ opacity: dimmed ? 0.5 : 1 }}>
      {folder ? (
        <ProgressRing
          progress={progressShown ? item.progression : null}
          size={18}
          strokeWidth={1.5}
          progressColor={lit ? "#ffffff" : "#9ca3af"}
          outerCircleColor={lit ? "#ffffff" : "#d1d5db"}
        />
      ) : (
        <CheckBox
          checked={item.finished}
          onChange={toggleFinished}
          size={18}
          strokeWidth={1.5}
          checkedColor="#fff"
        />
      )}
    </div>
  );
});

/**
 * One row of a column: its marker, its text, the drop and insertion marks and the add
 * button. Selection, dragging and the context menu are the window's handlers', which find
 * the row by its classes and `data-id`.
 */
export const ColumnItemView = observer(function ColumnItemView({
  columnItem,
  previous,
  next,
  progressShown,
  hidden = false,
}: ColumnItemViewProps) {
  const store = useStore();
  const { ui } = store;
  const { item, hasChildren } = columnItem;
  const id = item.id;
  const draggedHere = useComputed(
    () => ui.dragging?.status === "drag" && ui.dragging.itemId === id,
    [ui, id],
  );
  // Hidden, the row reads none of the interaction state, so that a change every drawn row follows
  // (the editing beginning or ending) does not redraw the rows of the kept column as well.
  const shownLook = useRef<RowLook | null>(null);
  const look: RowLook =
    hidden && shownLook.current !== null
      ? shownLook.current
      : {
          state: columnItem.state,
          dimmed: ui.draggingParents.includes(id),
          joinedAbove: joins(columnItem.state, previous),
          joinedBelow: joins(columnItem.state, next),
          buttonHidden: ui.context !== "selection",
        };
  shownLook.current = look;
  const { state, dimmed } = look;
  useEffect(() => {
    if (hasChildren && progressShown) columnItem.column.holdProgress(columnItem);
  }, [columnItem, hasChildren, progressShown]);
  const finishedTask = item.finished && !hasChildren;
  const lit = state === "selected" || state === "path";

  const createBelow = (event: MouseEvent) => {
    event.stopPropagation();
    store.commands.executeCommand(new CreateItemCommand(commandMap.CreateItemWithMenu, { afterItemId: id }));
  };

  const containerClasses = ["item-container", "hover-group"];
  if (look.joinedAbove) containerClasses.push("joined-above");
  if (look.joinedBelow) containerClasses.push("joined-below");

  return (
    <>
      <div
        className={containerClasses.join(" ")}
        data-state={state}
        data-id={id}
        style={{
          paddingTop: previous === undefined ? LIST_TOP_PADDING : undefined,
          paddingBottom: next === undefined ? LIST_BOTTOM_PADDING : undefined,
        }}
      >
        <div className="item" data-id={id}>
          {state === "dragover-before" && <div className="drop-indicator drop-indicator-before" />}
          {state === "dragover-after" && <div className="drop-indicator drop-indicator-after" />}
          {state === "context-indicator-after" && (
            <div className="drop-indicator drop-indicator-after context-indicator" />
          )}
          {state === "dragover-in" && (
            <>
              <span className="drop-arrow drop-arrow-left">
                <Icon name="angle-right" />
              </span>
              <span className="drop-arrow drop-arrow-right">
                <Icon name="angle-left" />
              </span>
            </>
          )}
          {/* Hidden outside the selection context rather than left out: every drawn row would
              otherwise make or drop its button each time the editing begins or ends. */}
          <button type="button" className="add-button" hidden={look.buttonHidden} onClick={createBelow}>
            <Icon name="plus" />
          </button>
          <RowMarker
            item={item}
            folder={hasChildren}
            progressShown={progressShown}
            lit={lit}
            dimmed={dimmed}
          />
          <div
            className={finishedTask ? "item-text item-text-finished" : "item-text"}
            style={dimmed ? { opacity: 0.5, cursor: "not-allowed" } : undefined}
          >
            <ItemEditor itemId={id} text={item.text} />
          </div>
        </div>
      </div>
      {draggedHere && <DragClone columnItem={columnItem} />}
    </>
  );
});
