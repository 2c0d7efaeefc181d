// A page for the window-level mouse handlers' tests: the shown columns drawn as the views draw
// them, with the element marks and fixed boxes (the test DOM has no layout), and mouse and
// modifier input.
import { renderHook } from "@testing-library/react";
import { createElement, type ReactNode } from "react";
import type { RootStore } from "../../shell/root-store";
import { StoreProvider } from "../commands/store-context";
import { hotkeysTracker } from "../input/hotkeys-tracker";
import { useContextMenuOpener } from "../input/use-context-menu-opener";
import { useDuplicateModifierPoll } from "../input/use-duplicate-modifier-poll";
import { useMouseDownHandler } from "../input/use-mouse-down-handler";
import { useMouseMoveHandler } from "../input/use-mouse-move-handler";
import { useMouseUpHandler } from "../input/use-mouse-up-handler";
import { createStore } from "./store";
import { arrange, buildTree, idOf, type Arrangement, type TreeSpec } from "./tree";

export interface Box {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

export const COLUMN_WIDTH = 350;
export const HEADER_HEIGHT = 52;
export const ROW_HEIGHT = 40;
export const FIRST_ROW_BAND = 12;
export const LAST_ROW_BAND = 60;
const ROW_MARGIN = 30;

/** Gives the element a fixed bounding box. */
export function placeAt(element: Element, { left, top, width, height }: Box): void {
  const box = { left, top, width, height, x: left, y: top, right: left + width, bottom: top + height };
  element.getBoundingClientRect = () => ({ ...box, toJSON: () => box });
}

function marked(className: string, id?: string): HTMLDivElement {
  const element = document.createElement("div");
  element.className = className;
  if (id !== undefined) element.setAttribute("data-id", id);
  return element;
}

/**
 * Draws the store's columns side by side, 350 px wide from the window's left edge: a 52 px
 * header, then the rows area with one 40 px row per item, the first with a 12 px band above,
 * the last with a 60 px band below. A task's row holds a check box; every row an editor.
 */
export function drawColumns(store: RootStore): HTMLElement {
  document.body.replaceChildren();
  const container = marked("columns-container");
  const menuPlace = document.createElement("div");
  menuPlace.id = "context-menu-container";
  container.append(menuPlace);
  store.columns.allColumns.forEach((column, place) => {
    const left = place * COLUMN_WIDTH;
    const columnElement = marked("column", column.columnId);
    placeAt(columnElement, { left, top: 0, width: COLUMN_WIDTH, height: 800 });
    const header = marked("column-header");
    placeAt(header, { left, top: 0, width: COLUMN_WIDTH, height: HEADER_HEIGHT });
    const content = marked("column-content", column.columnId);
    placeAt(content, { left, top: HEADER_HEIGHT, width: COLUMN_WIDTH, height: 800 });
    let top = HEADER_HEIGHT;
    const rows = column.columnItems;
    rows.forEach((row, at) => {
      const { id, text } = row.item;
      const bandAbove = at === 0 ? FIRST_ROW_BAND : 0;
      const bandBelow = at === rows.length - 1 ? LAST_ROW_BAND : 0;
      const rowContainer = marked("item-container", id);
      rowContainer.style.paddingTop = `${bandAbove}px`;
      rowContainer.style.paddingBottom = `${bandBelow}px`;
      placeAt(rowContainer, { left, top, width: COLUMN_WIDTH, height: bandAbove + ROW_HEIGHT + bandBelow });
      const body = marked("item", id);
      placeAt(body, {
        left: left + ROW_MARGIN,
        top: top + bandAbove,
        width: COLUMN_WIDTH - 2 * ROW_MARGIN,
        height: ROW_HEIGHT,
      });
      if (!row.hasChildren) body.append(marked("item-checkbox"));
      const editor = marked("editor");
      editor.textContent = text;
      body.append(editor);
      rowContainer.append(body);
      content.append(rowContainer);
      top += bandAbove + ROW_HEIGHT + bandBelow;
    });
    columnElement.append(header, content);
    container.append(columnElement);
  });
  document.body.append(container);
  return container;
}

/** The marked element of a named item: its row container, its body, or a part inside the body. */
export function rowPart(
  name: string,
  part: "item-container" | "item" | "item-checkbox" | "editor",
): HTMLElement {
  const id = idOf(name);
  const container = document.querySelector<HTMLElement>(`.item-container[data-id="${id}"]`);
  if (container === null) throw new Error("no row drawn for " + name);
  if (part === "item-container") return container;
  return container.querySelector<HTMLElement>(part === "item" ? ".item" : "." + part)!;
}

export function columnPart(
  columnId: string,
  part: "column" | "column-header" | "column-content",
): HTMLElement {
  const column = document.querySelector<HTMLElement>(`.column[data-id="${columnId}"]`)!;
  return part === "column" ? column : column.querySelector<HTMLElement>("." + part)!;
}

export type MouseEventType = "mousedown" | "mousemove" | "mouseup" | "contextmenu";

/** Dispatches a mouse event on the element, at its top left corner unless told where. */
export function mouse(type: MouseEventType, target: Element, init: MouseEventInit = {}): MouseEvent {
  const box = target.getBoundingClientRect();
  const event = new MouseEvent(type, {
    bubbles: true,
    cancelable: true,
    clientX: box.left,
    clientY: box.top,
    ...init,
  });
  target.dispatchEvent(event);
  return event;
}

export type ModifierName = "shift" | "ctrl" | "meta";

const modifierCodes: Record<ModifierName, string> = {
  shift: "ShiftLeft",
  ctrl: "ControlLeft",
  meta: "MetaLeft",
};

/** Presses or releases a modifier key as the held-key tracker sees it. */
export function holdModifier(name: ModifierName, held = true): void {
  const event = {
    code: modifierCodes[name],
    ctrlKey: name === "ctrl" && held,
    shiftKey: name === "shift" && held,
    altKey: false,
    metaKey: name === "meta" && held,
  };
  if (held) hotkeysTracker.keyDown(event);
  else hotkeysTracker.keyUp(event);
}

/** Installs the window-level mouse handlers over `store`, in the main view's order. */
export function installMouseHandlers(store: RootStore) {
  return renderHook(
    () => {
      useMouseMoveHandler();
      useMouseDownHandler();
      useMouseUpHandler();
      useDuplicateModifierPoll();
      useContextMenuOpener();
    },
    { wrapper: ({ children }: { children: ReactNode }) => createElement(StoreProvider, { store }, children) },
  );
}

/** A store holding `tree`, arranged, with its columns drawn and the mouse handlers installed. */
export function mousePage(tree: TreeSpec, arrangement: Arrangement = {}): RootStore {
  const store = createStore();
  buildTree(store, tree);
  arrange(store, arrangement);
  drawColumns(store);
  installMouseHandlers(store);
  return store;
}
