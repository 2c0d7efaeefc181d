import { observer } from "mobx-react-lite";
import type { ColumnItem } from "../state/columns";
import { CheckBox } from "./CheckBox";
import { drawnPart } from "./editor-text";
import { Icon } from "./Icon";
import { useStore } from "../commands/store-context";
import "./item-row.css";

/** The picture of a dragged row, following the pointer from where the row was pressed. */
export const DragClone = observer(function DragClone({ columnItem }: { columnItem: ColumnItem }) {
  const { ui } = useStore();
  const { dragging, mousePosition } = ui;
  if (dragging === null) return null;
  const { item } = columnItem;
  const count = ui.selection.length;
  return (
    <div
      className="drag-clone"
      style={{
        top: mousePosition.pageY - dragging.cloneOffsetY,
        left: mousePosition.pageX - dragging.cloneOffsetX,
        width: dragging.cloneWidth,
        height: dragging.cloneHeight,
      }}
    >
      <div className="drag-clone-box">
        <CheckBox checked={item.finished} size={15} strokeWidth={1} />
        <span>{drawnPart(item.text)}</span>
      </div>
      {count > 1 && <div className="drag-clone-badge">{count}</div>}
      {dragging.isCopy && (
        <div className="drag-clone-copy">
          <Icon name="copy" fixedWidth />
        </div>
      )}
    </div>
  );
});
