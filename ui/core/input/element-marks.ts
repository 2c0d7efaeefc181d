// The marks by which the window-level handlers find rows, columns, editors and the context menu
// in the element tree. The views set them; these names are fixed.

export const marks = {
  columnsContainer: "columns-container",
  column: "column",
  columnContent: "column-content",
  itemContainer: "item-container",
  item: "item",
  itemCheckbox: "item-checkbox",
  editor: "editor",
  contextMenu: "context-menu",
} as const;

export type Mark = (typeof marks)[keyof typeof marks];

/** The event's target, or its nearest ancestor, that carries the class. */
export function markedElement(target: EventTarget | null, mark: Mark): HTMLElement | null {
  const start = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  return start?.closest<HTMLElement>("." + mark) ?? null;
}

/** The `data-id` of the marked element around the target; null when there is none or it is empty. */
export function markedId(target: EventTarget | null, mark: Mark): string | null {
  return markedElement(target, mark)?.getAttribute("data-id") || null;
}
