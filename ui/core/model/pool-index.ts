import { untracked } from "mobx";
import { ChildKinds, type ChildKindsOf } from "./child-kinds";
import type { Item, ItemField } from "./item";
import { KeyedAtoms } from "./keyed-atoms";
import { SortedChildren, sortByPosition } from "./sorted-children";

// The pool's lookups by id and by parent, with their signals, the counted child kinds and the
// sorted children, kept in step with the pooled items and their `id`, `parent_id` and
// `position`; the pool tells it each item that comes, goes or has one of those written.

const noChildren: readonly Item[] = [];

export class PoolIndex {
  /**
   * The item of each id, or the items in pool order where several share one: ids are not
   * enforced unique and lookups take the first. One item needs no list of its own.
   */
  private readonly byId = new Map<string, Item | Item[]>();
  private readonly byParent = new Map<string, Set<Item>>();
  /**
   * Each parent's children as `getItemsByParentId` orders them, once asked for: a child that
   * comes, goes or moves is put in or taken out in place, so a big column is not sorted again.
   */
  private readonly sortedChildren = new Map<string, SortedChildren>();
  private readonly idSignals = new KeyedAtoms("Pool.byId");
  private readonly parentSignals = new KeyedAtoms("Pool.byParent");
  private readonly childKinds = new ChildKinds(
    (parentId) => this.byParent.get(parentId),
    (id) => {
      const entry = this.byId.get(id);
      return entry === undefined ? noChildren : Array.isArray(entry) ? entry : [entry];
    },
  );

  observeId(id: string): void {
    this.idSignals.reportObserved(id);
  }

  observeParent(parentId: string): void {
    this.parentSignals.reportObserved(parentId);
  }

  /** The item of this id, or the items in rank order where several share it. */
  entryOf(id: string): Item | readonly Item[] | undefined {
    return this.byId.get(id);
  }

  /** A new list of the parent's children, in no set order. */
  membersOf(parentId: string): readonly Item[] {
    const members = this.byParent.get(parentId);
    return members === undefined ? noChildren : [...members];
  }

  hasMembers(parentId: string): boolean {
    return this.byParent.has(parentId);
  }

  childKindsOf(parentId: string): ChildKindsOf {
    return this.childKinds.of(parentId);
  }

  sortedChildrenOf(parentId: string): SortedChildren | undefined {
    let sorted = this.sortedChildren.get(parentId);
    if (sorted === undefined) {
      const members = this.byParent.get(parentId);
      if (members === undefined) return undefined;
      sorted = untracked(() => sortByPosition(members));
      this.sortedChildren.set(parentId, sorted);
    }
    return sorted;
  }

  /** Indexes a pooled item, its rank set; its parent's sorted list is the caller's. */
  add(item: Item): void {
    this.addToIdIndex(item);
    this.addToParentIndex(item);
  }

  /** Indexes a pooled item untold; the caller tells its id and parent by `tellAdded`. */
  putIn(item: Item): string {
    this.putInIdIndex(item);
    return this.putInParentIndex(item);
  }

  /** Tells the ids and parents of the items `putIn` indexed, ranked from `firstRank` on. */
  tellAdded(firstRank: number, parents: ReadonlySet<string>): void {
    // Only the keys that something observes have signals: the few ids among them that the new
    // items hold are found by their entries, whose newest item comes last.
    this.idSignals.reportChangedWhere((id) => {
      const entry = this.byId.get(id);
      const newest = Array.isArray(entry) ? entry[entry.length - 1] : entry;
      return newest !== undefined && newest.poolRank >= firstRank;
    });
    for (const parentId of parents) this.parentSignals.reportChanged(parentId);
  }

  drop(item: Item): void {
    this.dropFromIdIndex(item, item.id);
    // Its rank still places it among its siblings' sorted list.
    this.dropFromParentIndex(item, item.parent_id);
  }

  /** Keeps the indexes in step when a pooled item's field is written. */
  fieldWritten(item: Item, field: ItemField, oldValue: unknown): void {
    if (field === "id") {
      this.dropFromIdIndex(item, oldValue as string);
      this.addToIdIndex(item);
      this.childKinds.idWritten(item);
    } else if (field === "finished") {
      this.childKinds.finishedWritten(item);
    } else if (field === "parent_id") {
      this.dropFromParentIndex(item, oldValue as string);
      this.addToParentIndex(item);
      this.placeInSortedChildren([item]);
    } else if (field === "position") {
      const sorted = this.sortedChildren.get(item.parent_id);
      if (sorted !== undefined) {
        sorted.take(item, oldValue as string);
        sorted.place([item]);
      }
      this.parentSignals.reportChanged(item.parent_id);
    }
  }

  /** Puts newly indexed items into their parents' sorted lists where those are kept. */
  placeInSortedChildren(items: readonly Item[]): void {
    if (this.sortedChildren.size === 0) return;
    const byParent = new Map<SortedChildren, Item[]>();
    for (const item of items) {
      const sorted = this.sortedChildren.get(item.parent_id);
      if (sorted === undefined) continue;
      const placed = byParent.get(sorted);
      if (placed === undefined) byParent.set(sorted, [item]);
      else placed.push(item);
    }
    for (const [sorted, placed] of byParent) sorted.place(placed);
  }

  /** Drops every sorted list: they are made anew when next asked for. */
  forgetSortedChildren(): void {
    this.sortedChildren.clear();
  }

  firstWithId(id: string): Item | undefined {
    const entry = this.byId.get(id);
    return Array.isArray(entry) ? entry[0] : entry;
  }

  private addToIdIndex(item: Item): void {
    this.idSignals.reportChanged(this.putInIdIndex(item));
  }

  /** Puts the item in the id index, in rank order among items of its id; answers the id. */
  private putInIdIndex(item: Item): string {
    const id = item.id;
    const entry = this.byId.get(id);
    if (entry === undefined) this.byId.set(id, item);
    else {
      const list = Array.isArray(entry) ? entry : [entry];
      let at = list.length;
      while (at > 0 && list[at - 1].poolRank > item.poolRank) at--;
      list.splice(at, 0, item);
      this.byId.set(id, list);
    }
    return id;
  }

  private dropFromIdIndex(item: Item, id: string): void {
    const entry = this.byId.get(id);
    if (entry === undefined) return;
    if (entry === item) this.byId.delete(id);
    else if (Array.isArray(entry)) {
      const at = entry.indexOf(item);
      if (at >= 0) entry.splice(at, 1);
      if (entry.length === 1) this.byId.set(id, entry[0]);
    }
    this.idSignals.reportChanged(id);
  }

  /** Adds the item to its parent's members; its parent's sorted list is the caller's. */
  private addToParentIndex(item: Item): void {
    this.parentSignals.reportChanged(this.putInParentIndex(item));
  }

  /** Puts the item among its parent's members and their counts; answers the parent's id. */
  private putInParentIndex(item: Item): string {
    const parentId = item.parent_id;
    let members = this.byParent.get(parentId);
    const first = members === undefined;
    if (members === undefined) this.byParent.set(parentId, (members = new Set()));
    members.add(item);
    this.childKinds.memberAdded(item, parentId);
    if (first) this.childKinds.becameParent(parentId);
    return parentId;
  }

  private dropFromParentIndex(item: Item, parentId: string): void {
    const members = this.byParent.get(parentId);
    if (members === undefined || !members.delete(item)) return;
    const last = members.size === 0;
    if (last) {
      this.byParent.delete(parentId);
      this.sortedChildren.delete(parentId);
    } else {
      const sorted = this.sortedChildren.get(parentId);
      if (sorted !== undefined) sorted.take(item, item.position);
    }
    this.childKinds.memberRemoved(item, parentId);
    if (last) this.childKinds.ceasedParent(parentId);
    this.parentSignals.reportChanged(parentId);
  }
}
