// A small named item tree for the commands' tests: items get readable ids made from their
// names, so selections, paths and columns can be written and read as names.
import { runInAction } from "mobx";
import type { RootStore } from "../../shell/root-store";
import { commandMap } from "../commands/trigger-table";
import type { Item, ItemData } from "../model/item";
import { generateKeys } from "../model/position-keys";
import type { DragState, InteractionContext } from "../state/interaction-state";

/** Names of children, each with its own children; names are unique in a tree. */
export interface TreeSpec {
  readonly [name: string]: TreeSpec;
}

const namesById = new Map<string, string>();

/** The item id of a name: the name in lower case, padded with zeros to 24 characters. */
export function idOf(name: string): string {
  if (!/^[A-Za-z][A-Za-z0-9]{0,23}$/.test(name)) throw new Error("bad test item name: " + name);
  const id = name.toLowerCase().padStart(24, "0");
  namesById.set(id, name);
  return id;
}

export function idsOf(names: readonly string[]): string[] {
  return names.map(idOf);
}

/** The names of ids made by `idOf`; other ids as they are. */
export function namesOf(ids: readonly string[]): string[] {
  return ids.map((id) => namesById.get(id) ?? id);
}

/**
 * Adds the tree in one transaction, siblings keyed "a0", "a1" … in the order written, then
 * empties the undo stack, so a test's first undo step is its own.
 */
export function buildTree(store: RootStore, tree: TreeSpec): Record<string, Item> {
  const records: ItemData[] = [];
  const visit = (children: TreeSpec, parentId: string) => {
    const names = Object.keys(children);
    const keys = generateKeys(names.length);
    names.forEach((name, at) => {
      records.push({ id: idOf(name), parent_id: parentId, position: keys[at], text: name });
      visit(children[name], idOf(name));
    });
  };
  visit(tree, "root");
  const items: Record<string, Item> = {};
  store.transactions.transaction(() => {
    for (const record of records) items[record.text!] = store.pool.addItem(record);
  }, commandMap.CreateItemWithKeyboard);
  store.transactions.clearStacks();
  return items;
}

/** The names of a parent's children, in position order. */
export function childNames(store: RootStore, parent: string): string[] {
  const parentId = parent === "root" || parent === "trash" ? parent : idOf(parent);
  return store.pool.getItemsByParentId(parentId).map((item) => item.text);
}

export interface Arrangement {
  readonly selection?: readonly string[];
  readonly path?: readonly string[];
  readonly editing?: string;
}

/** Sets the selection, path and edited item by names. */
export function arrange(store: RootStore, { selection = [], path = [], editing }: Arrangement): void {
  runInAction(() => {
    store.ui.selection.replace(idsOf(selection));
    store.ui.path.replace(idsOf(path));
    store.ui.editingItemId = editing === undefined ? null : idOf(editing);
  });
}

/** The selection and path by names. */
export function selectionAndPath(store: RootStore): { selection: string[]; path: string[] } {
  return { selection: namesOf(store.ui.selection), path: namesOf(store.ui.path) };
}

/** An interaction context, or the "dialog" context that no open document gives. */
export type Situation = InteractionContext | "no document";

/** Every situation, in the order the tables of contexts list them. */
export const situations: readonly Situation[] = [
  "none",
  "selection",
  "edition",
  "drag",
  "contextmenu",
  "dialog",
  "no document",
];

/**
 * Puts the store into an interaction context with as little as gives it: a selection of
 * `anchor` for every context but "none" (and no document for the first "dialog").
 */
export function enterContext(store: RootStore, context: Situation, anchor: string): void {
  const { ui } = store;
  runInAction(() => {
    ui.selection.replace(context === "none" ? [] : [idOf(anchor)]);
    if (context === "no document") store.file.currentFile = null;
    if (context === "contextmenu")
      ui.updateContextMenu({ isOpen: true, columnId: "root", itemId: null, x: 0, y: 0 });
    if (context === "dialog") ui.setPrintDialog({ isOpen: true, firstLevelItemIds: [] });
    if (context === "drag") ui.dragging = { ...pressedRow(anchor), status: "drag" };
    if (context === "edition") ui.editingItemId = idOf(anchor);
  });
}

/** The drag record of a press on the item `itemId`, at `status`. */
export function dragRecord(itemId: string, status: DragState["status"] = "start"): DragState {
  return {
    status,
    isCopy: false,
    itemId,
    mouseDownX: 0,
    mouseDownY: 0,
    cloneOffsetX: 0,
    cloneOffsetY: 0,
    cloneWidth: 0,
    cloneHeight: 0,
    selection: [],
  };
}

/** The drag record of a press on a named row. */
export function pressedRow(name: string): DragState {
  return dragRecord(idOf(name));
}
