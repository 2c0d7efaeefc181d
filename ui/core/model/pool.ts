import {
  action,
  makeObservable,
  observable,
  observe,
  type IArrayDidChange,
  type IObservableArray,
} from "mobx";
import { copyRecord, Item, type ItemData, type ItemField, type ItemRecord, type ReadRecord } from "./item";
import type { ChildKindsOf } from "./child-kinds";
import type { ModelStore } from "./model-store";
import type { Operation } from "./operation";
import { holdsRank, placeOf, PoolChangeLog, rankPlace, type PoolChanges } from "./pool-ranks";
import { PoolIndex } from "./pool-index";
import { documentText, readDocumentText } from "./document-text";
import { itemChecker, validateOrThrow } from "./schemas";

/**
 * The open document in memory: every item, trashed ones included, in pool order (the order
 * of insertion, which is the order of the document's records). Lookups by id and by parent
 * go through indexes kept in step with the list and with the items' `id` and `parent_id`.
 */
export class Pool {
  readonly store: ModelStore;
  readonly items: IObservableArray<Item> = observable.array<Item>([], { deep: false });
  private readonly indexes = new PoolIndex();

  /** The next pooled item's rank (`Item.poolRank`); ranks only grow, so they compare like indexes. */
  private nextRank = 0;
  private readonly changes = new PoolChangeLog();
  /** False only while a load replaces the list. */
  private recordsOperations = true;
  /** True while `restoreItems` puts items back at the ranks they held. */
  private restoringRanks = false;

  constructor(store: ModelStore) {
    this.store = store;
    makeObservable(this, {
      addItem: action,
      addItems: action,
      restoreItems: action,
      removeItemById: action,
      removeItemByItem: action,
      removeItemsById: action,
      trashItemById: action,
      trashItemByItem: action,
      clear: action,
    });
    observe(this.items, (change) => this.recordListChange(change));
  }

  /** Appends a new item built from `data`, stamped now as created and updated. */
  addItem(data: ItemData): Item {
    return this.addItems([data])[0];
  }

  /** Appends new items in one change of the list, all stamped with the same time. */
  addItems(data: readonly ItemData[], stamp = new Date()): Item[] {
    const added = data.map((one) => {
      const record = copyRecord(one);
      record.createdAt = stamp;
      record.updatedAt = stamp;
      return new Item(this.store, record as ItemData);
    });
    // One splice, however many: spreading a huge list into push would overflow the stack.
    this.items.spliceWithArray(this.items.length, 0, added);
    return added;
  }

  /**
   * Puts removed items back as they were recorded, every field and further key as it was, each
   * at its old rank's place in the list (so the document's order is the one before the removal);
   * an item without a free rank goes to the end. Records one addition per item, in this order.
   */
  restoreItems(removed: readonly { readonly itemData: ItemRecord; readonly rank?: number }[]): Item[] {
    const taken = new Set<number>();
    const restored = removed.map(({ itemData, rank }) => {
      const item = new Item(this.store, itemData);
      const free =
        rank !== undefined &&
        rank >= 0 &&
        rank < this.nextRank &&
        !taken.has(rank) &&
        !holdsRank(this.items, rank);
      if (free) taken.add(rank);
      item.poolRank = free ? rank : -1;
      return item;
    });
    const inPlace = restored.filter((item) => item.poolRank >= 0).sort((x, y) => x.poolRank - y.poolRank);
    const atEnd = restored.filter((item) => item.poolRank < 0);
    this.recordsOperations = false;
    this.restoringRanks = true;
    try {
      // Runs from the last place, so that the places before each run stay as they are.
      for (let end = inPlace.length; end > 0;) {
        const place = rankPlace(this.items, inPlace[end - 1].poolRank);
        let start = end - 1;
        while (start > 0 && rankPlace(this.items, inPlace[start - 1].poolRank) === place) start--;
        this.items.spliceWithArray(place, 0, inPlace.slice(start, end));
        end = start;
      }
    } finally {
      this.restoringRanks = false;
    }
    try {
      if (atEnd.length > 0) this.items.spliceWithArray(this.items.length, 0, atEnd);
    } finally {
      this.recordsOperations = true;
    }
    this.store.transactions.recordOperations(
      restored.map((item) => ({ type: "add", itemId: item.id, itemData: item.toPlain() })),
    );
    return restored;
  }

  removeItemById(id: string): void {
    this.removeItemByItem(this.requireItem(id));
  }

  removeItemByItem(item: Item): void {
    this.items.remove(item);
  }

  /**
   * Removes the first item of each id, in this order, as `removeItemById` one id after another
   * would, and records their operations in this order; but in one change of the list per run of
   * neighbouring items, each found by its rank, so that taking back a long paste costs what it
   * removes. Fails as `removeItemById` on an id that no item left has, after removing the items
   * of the ids before it.
   */
  removeItemsById(ids: readonly string[]): void {
    const removed: Item[] = [];
    const taken = new Set<Item>();
    let missing: string | undefined;
    for (const id of ids) {
      const entry = this.indexes.entryOf(id);
      const item = Array.isArray(entry) ? entry.find((one) => !taken.has(one)) : entry;
      if (item === undefined || taken.has(item)) {
        missing = id;
        break;
      }
      taken.add(item);
      removed.push(item);
    }
    const places = removed.map((item) => placeOf(this.items, item)).sort((x, y) => x - y);
    const ranks = removed.map((item) => item.poolRank);
    this.recordsOperations = false;
    try {
      // Runs from the end, so that the places before each run stay as they are.
      for (let end = places.length; end > 0;) {
        let start = end - 1;
        while (start > 0 && places[start - 1] === places[start] - 1) start--;
        this.items.splice(places[start], end - start);
        end = start;
      }
    } finally {
      this.recordsOperations = true;
    }
    this.store.transactions.recordOperations(
      removed.map((item, at) => ({
        type: "remove",
        itemId: item.id,
        itemData: item.toPlain(),
        rank: ranks[at],
      })),
    );
    if (missing !== undefined) throw new Error("Item with id " + missing + " not found");
  }

  trashItemById(id: string): void {
    this.trashItemByItem(this.requireItem(id));
  }

  /** Moves the item to the trash; it stays in the pool and the document. */
  trashItemByItem(item: Item): void {
    item.updateTrashed(true);
    item.updateParentId("trash");
  }

  /** The first item in pool order with this id. */
  getItemById(id: string): Item | undefined {
    this.indexes.observeId(id);
    return this.indexes.firstWithId(id);
  }

  /**
   * A new list of the items under this parent, by position; equal keys in pool order. The
   * parent's signal also tells of a child's new position, so the order is sorted once and kept.
   */
  getItemsByParentId(parentId: string): Item[] {
    this.indexes.observeParent(parentId);
    return this.indexes.sortedChildrenOf(parentId)?.items.slice() ?? [];
  }

  /**
   * Whether a key can be made next to each child of this parent: `keysAreInOrder` of
   * `getItemsByParentId`, kept in step with the sorted list rather than walked. Observed like it.
   */
  childKeysInOrder(parentId: string): boolean {
    this.indexes.observeParent(parentId);
    return this.indexes.sortedChildrenOf(parentId)?.keysInOrder ?? true;
  }

  /**
   * The items under this parent in no set order, for what the order cannot change (a folder's
   * progress): no sorting and no kept list. Observed like the sorted list.
   */
  getItemsByParentIdInAnyOrder(parentId: string): readonly Item[] {
    this.indexes.observeParent(parentId);
    return this.indexes.membersOf(parentId);
  }

  /**
   * The children under this parent id told apart into folders and counted tasks, for a folder's
   * progress; observed, and kept in step rather than walked again.
   */
  getChildKinds(parentId: string): ChildKindsOf {
    return this.indexes.childKindsOf(parentId);
  }

  /** Whether any item has this parent; cheaper than the sorted list. */
  hasItemsWithParentId(parentId: string): boolean {
    this.indexes.observeParent(parentId);
    return this.indexes.hasMembers(parentId);
  }

  /** Removes every item in one change. */
  clear(): void {
    this.items.clear();
  }

  /** The document text: the compact JSON list of every record, in pool order. */
  poolToJSON(): string {
    return documentText(this.items.map((item) => item.toPlain()));
  }

  /**
   * The record texts of these items, as `poolToJSON` writes them; fails with its error when one
   * of them breaks the document rules. Unchanged items reuse their text.
   */
  recordTexts(items: readonly Item[]): string[] {
    const texts: string[] = [];
    for (const item of items) {
      const text = item.recordText();
      if (text === null) {
        // The whole writer names the failing records by their place in the document.
        this.poolToJSON();
        validateOrThrow(itemChecker, item.toPlain());
      }
      texts.push(text!);
    }
    return texts;
  }

  /**
   * Replaces the content by a document text. Nothing changes when the text does not parse or
   * is not a valid document. A load is one transaction and is never undone.
   */
  JSONToPool(text: string): void {
    this.loadRecords(readDocumentText(text));
  }

  /** Replaces the content by the records of a document text that `readDocumentText` read. */
  loadRecords(records: readonly ReadRecord[]): void {
    if (records.length === 0) this.store.transactions.whenIdle(() => this.clear());
    else this.load(records, false);
  }

  /**
   * Appends records of a document text that is still being read (by `DocumentTextReader`), so
   * that its first records show while the rest comes. A load like `loadRecords`, never undone.
   */
  loadMoreRecords(records: readonly ReadRecord[]): void {
    if (records.length > 0) this.load(records, true);
  }

  private load(records: readonly ReadRecord[], append: boolean): void {
    const { transactions } = this.store;
    // The records are the reader's, kept by nobody else: the items take them as they are.
    const loaded = records.map((record) => new Item(this.store, record, true));
    transactions.whenIdle(() => {
      // Never undone: the stacks are emptied at once, so the change records no operations, which
      // would copy every record for nothing; the transaction is one of the file's for that reason.
      const change = () => {
        this.recordsOperations = false;
        try {
          if (append) this.items.spliceWithArray(this.items.length, 0, loaded);
          else this.items.replace(loaded);
        } finally {
          this.recordsOperations = true;
        }
      };
      transactions.transaction(change, this.store.triggers.replacePool, "file");
      transactions.clearStacks();
    });
  }

  /**
   * What changed since the last call: the pooled items added or written, each with its rank,
   * and the ranks of the items removed. Ranks only grow, so in rank order the items are in
   * pool order; a document saved from these changes needs only them.
   */
  takeChanges(): PoolChanges {
    return this.changes.take(this.items);
  }

  /** Every item with its rank, in pool order; what changed until now counts as taken. */
  takeAll(): [number, Item][] {
    this.changes.forget();
    return this.items.map((item) => [item.poolRank, item]);
  }

  /** Keeps the indexes in step when a pooled item's id or parent is written. */
  noteFieldWrite(item: Item, field: ItemField, oldValue: unknown): void {
    if (item.poolRank < 0) return;
    this.changes.written(item);
    this.indexes.fieldWritten(item, field, oldValue);
  }

  private requireItem(id: string): Item {
    const item = this.indexes.firstWithId(id);
    if (item === undefined) throw new Error("Item with id " + id + " not found");
    return item;
  }

  // The list changes first; the index follows at once, then the operations are recorded in
  // one step, all additions before all removals. A failing record leaves the change made.
  private recordListChange(change: IArrayDidChange<Item>): void {
    const added = change.type === "splice" ? change.added : [change.newValue];
    const removed = change.type === "splice" ? change.removed : [change.oldValue];
    const removedRanks = removed.map((item) => item.poolRank);
    for (const item of removed) this.unindex(item);
    if (this.restoringRanks) {
      // Items put back at their old ranks' places keep those ranks.
      for (const item of added) this.indexAtRank(item);
      this.indexes.placeInSortedChildren(added);
      return;
    }
    // A removal anywhere, or an addition at the end, leaves the other ranks ascending in list order.
    const inOrder =
      added.length === 0 ||
      (change.type === "splice" && change.index + change.addedCount === this.items.length);
    if (inOrder) {
      this.indexAll(added);
      this.indexes.placeInSortedChildren(added);
    } else this.reindexAll();
    if (!this.recordsOperations) return;
    const operations: Operation[] = [];
    for (const item of added) operations.push({ type: "add", itemId: item.id, itemData: item.toPlain() });
    removed.forEach((item, at) =>
      operations.push({ type: "remove", itemId: item.id, itemData: item.toPlain(), rank: removedRanks[at] }),
    );
    this.store.transactions.recordOperations(operations);
  }

  private index(item: Item): void {
    item.poolRank = this.nextRank++;
    this.indexAtRank(item);
  }

  private indexAtRank(item: Item): void {
    this.changes.written(item);
    this.indexes.add(item);
  }

  /**
   * Indexes items added at the end of the list, many at once (a load, a long paste): the plain
   * maps are filled first, then each id and parent among them is told once, not once per item.
   */
  private indexAll(items: readonly Item[]): void {
    if (items.length <= 1) {
      for (const item of items) this.index(item);
      return;
    }
    const firstRank = this.nextRank;
    this.changes.addedFrom(firstRank);
    const parents = new Set<string>();
    for (const item of items) {
      item.poolRank = this.nextRank++;
      parents.add(this.indexes.putIn(item));
    }
    this.indexes.tellAdded(firstRank, parents);
  }

  private unindex(item: Item): void {
    if (item.poolRank < 0) return;
    this.changes.removed(item);
    this.indexes.drop(item);
    item.poolRank = -1;
  }

  // Only for an insertion inside the list, which the pool's own operations never make.
  private reindexAll(): void {
    // Every rank changes, so every sorted list would be made anew.
    this.indexes.forgetSortedChildren();
    // The items still indexed are those of the list that were in it before, in rank order.
    for (const item of this.items) this.unindex(item);
    for (const item of this.items) this.index(item);
  }
}
