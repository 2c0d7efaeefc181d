import { runInAction } from "mobx";
import type { RootStore } from "../../shell/root-store";
import { ColumnsContainer } from "../views/ColumnsContainer";
import { renderWithStore } from "./render";
import { createStore } from "./store";
import { arrange, buildTree, idOf, pressedRow, type Arrangement } from "./tree";

// A, B (B1 finished, B2, B3), C finished
const rowsTree = { A: {}, B: { B1: {}, B2: {}, B3: {} }, C: {} };

/** The columns drawn for the rows tree, arranged as asked, in a wide window. */
export function renderRows(arrangement: Arrangement = {}) {
  const store = createStore();
  const items = buildTree(store, rowsTree);
  store.transactions.transaction(() => {
    items.B1.updateFinished(true);
    items.C.updateFinished(true);
  }, store.triggers.ChangeFinishedWithMouse);
  runInAction(() => store.ui.setContainerSize(1400, 800));
  arrange(store, arrangement);
  const view = renderWithStore(store, <ColumnsContainer />);
  return { store, items, ...view };
}

export function rowOf(container: HTMLElement, name: string): HTMLElement {
  const row = container.querySelector<HTMLElement>(`.item-container[data-id="${idOf(name)}"]`);
  if (row === null) throw new Error(`no row for ${name}`);
  return row;
}

/** Starts dragging the row `name` with the pointer away from where it was pressed. */
export function startDrag(store: RootStore, name: string, { isCopy = false } = {}) {
  runInAction(() => {
    store.ui.setDragging({
      ...pressedRow(name),
      cloneOffsetX: 5,
      cloneOffsetY: 7,
      cloneWidth: 200,
      cloneHeight: 35,
    });
    store.ui.setMousePosition({ clientX: 300, clientY: 400, pageX: 300, pageY: 400 });
    store.ui.setDragging({ ...store.ui.dragging!, status: "drag", isCopy });
  });
}
