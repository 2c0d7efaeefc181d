// Tickets from a list of chosen items: which tasks and folders get a ticket, in which order, and
// what each one says. Only reads the pool.
import type { Item } from "../core/model/item";
import { compareByPosition } from "../core/model/position-keys";
import type { PrintOption } from "./print-store";

/** One ticket. */
export interface PrintItem {
  readonly id: string;
  readonly title: string;
  /** A folder ticket's direct tasks, in position order; empty for a task ticket. */
  readonly checklist: readonly string[];
  /** The ancestors' texts, top level first; empty with the breadcrumb off. */
  readonly breadcrumb: readonly string[];
}

export interface PrintOptionEntry {
  readonly value: PrintOption;
  readonly label: string;
  readonly description: readonly [string, string];
}

/** The print modes, in the order the mode select lists them. */
export const PRINT_OPTIONS: readonly PrintOptionEntry[] = [
  {
    value: "individual",
    label: "Individual tasks",
    description: [
      "Each selected task will be printed individually on a separate ticket.",
      "Folders are ignored.",
    ],
  },
  {
    value: "individual_recursive",
    label: "Recursive individual tasks",
    description: [
      "Each selected task will be printed individually on a separate ticket.",
      "All tasks within the selected folders will be searched recursively and printed individually.",
    ],
  },
  {
    value: "folder_or_task",
    label: "Folder or individual task (non-recursive)",
    description: [
      "Selected tasks will be printed individually on separate tickets.",
      "Only the tasks directly contained in the selected folders will be grouped and printed under their immediate parent folder.",
    ],
  },
  {
    value: "folder_or_task_recursive",
    label: "Folder or individual task (recursive)",
    description: [
      "Selected tasks will be printed individually on separate tickets.",
      "All tasks within the selected folders will be searched recursively and grouped under their deepest parent folder.",
    ],
  },
];

/** What the ticket builder reads of the store. */
export interface PrintSource {
  readonly pool: {
    getItemById(id: string): Item | undefined;
    getItemsByParentId(parentId: string): Item[];
  };
}

function hasChildren(id: string, store: PrintSource): boolean {
  return store.pool.getItemsByParentId(id).length > 0;
}

/**
 * The texts of the item's ancestors, top level first, without the item itself. The walk ends at
 * the top level, at the trash, at a missing parent, or where the parent links come back on
 * themselves.
 */
export function getBreadcrumb(id: string, store: PrintSource): string[] {
  const item = store.pool.getItemById(id);
  if (item === undefined) return [];
  const seen = new Set([item.id]);
  const texts: string[] = [];
  let current = item.parent_id;
  while (current !== "root" && current !== "trash" && !seen.has(current)) {
    const parent = store.pool.getItemById(current);
    if (parent === undefined) break;
    seen.add(current);
    texts.push(parent.text);
    current = parent.parent_id;
  }
  return texts.reverse();
}

function taskTicket(item: Item, store: PrintSource, withBreadcrumb: boolean): PrintItem {
  return {
    id: item.id,
    title: item.text,
    checklist: [],
    breadcrumb: withBreadcrumb ? getBreadcrumb(item.id, store) : [],
  };
}

/** The folder's ticket, or none when it holds no task of its own. */
function folderTicket(folder: Item, store: PrintSource, withBreadcrumb: boolean): PrintItem | undefined {
  const checklist = store.pool
    .getItemsByParentId(folder.id)
    .filter((child) => !hasChildren(child.id, store))
    .map((child) => child.text);
  if (checklist.length === 0) return undefined;
  return {
    id: folder.id,
    title: folder.text,
    checklist,
    breadcrumb: withBreadcrumb ? getBreadcrumb(folder.id, store) : [],
  };
}

/** A task ticket for each listed item that is a task, in list order; folders give none. */
export function collectTasks(
  ids: readonly string[],
  store: PrintSource,
  withBreadcrumb: boolean,
): PrintItem[] {
  const tickets: PrintItem[] = [];
  for (const id of ids) {
    if (hasChildren(id, store)) continue;
    const item = store.pool.getItemById(id);
    if (item !== undefined) tickets.push(taskTicket(item, store, withBreadcrumb));
  }
  return tickets;
}

type Walk = (id: string) => void;

/**
 * Walks down from each listed id in turn: `visit` is called for an id and hands on the ids to
 * visit next. Within one walk an id is visited once, so duplicate ids and parent loops end.
 */
function walkFromEach(ids: readonly string[], visit: (id: string, walk: Walk) => void): void {
  for (const first of ids) {
    const seen = new Set<string>();
    const walk: Walk = (id) => {
      if (seen.has(id)) return;
      seen.add(id);
      visit(id, walk);
    };
    walk(first);
  }
}

/** A task ticket for each task at or below the listed items, in tree order; folders get none. */
export function collectTasksRecursive(
  ids: readonly string[],
  store: PrintSource,
  withBreadcrumb: boolean,
): PrintItem[] {
  const tickets: PrintItem[] = [];
  walkFromEach(ids, (id, walk) => {
    const children = store.pool.getItemsByParentId(id);
    if (children.length > 0) {
      for (const child of children) walk(child.id);
      return;
    }
    const item = store.pool.getItemById(id);
    if (item !== undefined) tickets.push(taskTicket(item, store, withBreadcrumb));
  });
  return tickets;
}

/** Folder tickets of each listed folder and the folders inside it, in pre-order. */
function collectFoldersRecursive(
  ids: readonly string[],
  store: PrintSource,
  withBreadcrumb: boolean,
): PrintItem[] {
  const tickets: PrintItem[] = [];
  walkFromEach(ids, (id, walk) => {
    const folder = store.pool.getItemById(id);
    if (folder === undefined || !hasChildren(id, store)) return;
    const ticket = folderTicket(folder, store, withBreadcrumb);
    if (ticket !== undefined) tickets.push(ticket);
    for (const child of store.pool.getItemsByParentId(id)) if (hasChildren(child.id, store)) walk(child.id);
  });
  return tickets;
}

function collectFolders(ids: readonly string[], store: PrintSource, withBreadcrumb: boolean): PrintItem[] {
  const tickets: PrintItem[] = [];
  for (const id of ids) {
    const folder = store.pool.getItemById(id);
    const ticket = folder === undefined ? undefined : folderTicket(folder, store, withBreadcrumb);
    if (ticket !== undefined) tickets.push(ticket);
  }
  return tickets;
}

/**
 * The tickets of a print, in printing order: the known items sorted by position (equal positions
 * keep their listed order), then built by mode. In the folder modes all task tickets come first.
 * A mode that is none of the four gives no tickets.
 */
export function buildPrintItems(
  firstLevelItemIds: readonly string[],
  printOption: string,
  printBreadcrumb: boolean,
  store: PrintSource,
): PrintItem[] {
  const known = firstLevelItemIds.flatMap((id) => {
    const item = store.pool.getItemById(id);
    return item === undefined ? [] : [item];
  });
  const sorted = known.sort(compareByPosition).map((item) => item.id);
  console.log("sortedFirstLevelItemsId", sorted);
  switch (printOption) {
    case "individual":
      return collectTasks(sorted, store, printBreadcrumb);
    case "individual_recursive":
      return collectTasksRecursive(sorted, store, printBreadcrumb);
    case "folder_or_task":
      return [
        ...collectTasks(sorted, store, printBreadcrumb),
        ...collectFolders(sorted, store, printBreadcrumb),
      ];
    case "folder_or_task_recursive":
      return [
        ...collectTasks(sorted, store, printBreadcrumb),
        ...collectFoldersRecursive(sorted, store, printBreadcrumb),
      ];
    default:
      return [];
  }
}

/** The number of text entries of the tickets: titles, breadcrumb and checklist entries. */
export function countPrintLines(printItems: readonly PrintItem[]): number {
  return printItems.reduce((sum, ticket) => sum + 1 + ticket.breadcrumb.length + ticket.checklist.length, 0);
}
