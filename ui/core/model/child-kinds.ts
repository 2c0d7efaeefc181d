import { untracked } from "mobx";
import type { Item } from "./item";
import { KeyedAtoms } from "./keyed-atoms";

/** What a folder's progress needs of one parent's children: its folders, and a count of its tasks. */
export interface ChildKindsOf {
  /** The children that have children of their own, in no set order. */
  readonly folders: readonly Item[];
  /** How many children have none, and how many of those are finished. */
  readonly tasks: number;
  readonly finishedTasks: number;
}

interface Tally {
  readonly folders: Set<Item>;
  finishedTasks: number;
}

const noFolders: readonly Item[] = [];

/**
 * The children of each parent id, told apart into folders (an item whose id is some item's
 * parent) and tasks, with the tasks counted rather than listed: a folder's progress walks its
 * folders only and takes its tasks from the counts, so a change among the 10,000 tasks of one
 * folder costs that folder's count, not a walk over all of them. A parent's tally is made when
 * first asked for, as the sorted children are, so that a load makes none; then the pool's parent
 * index keeps it in step: it tells of each member that comes or goes, of each parent id that gets
 * its first member or loses its last, and of each write of a member's `finished` or `id`.
 */
export class ChildKinds {
  private readonly tallies = new Map<string, Tally>();
  private readonly signals = new KeyedAtoms("Pool.childKinds");

  constructor(
    /** The members of a parent id in the parent index; none for an id that is nobody's parent. */
    private readonly membersOf: (parentId: string) => ReadonlySet<Item> | undefined,
    /** The pooled items that have this id. */
    private readonly itemsWithId: (id: string) => readonly Item[],
  ) {}

  /** The children of this parent id, as a folder's progress counts them; observed. */
  of(parentId: string): ChildKindsOf {
    this.signals.reportObserved(parentId);
    const members = this.membersOf(parentId);
    if (members === undefined) return { folders: noFolders, tasks: 0, finishedTasks: 0 };
    let tally = this.tallies.get(parentId);
    // Counted untracked: the tally's own signal stands for its members' flags.
    if (tally === undefined) this.tallies.set(parentId, (tally = untracked(() => this.count(members))));
    return {
      folders: [...tally.folders],
      tasks: members.size - tally.folders.size,
      finishedTasks: tally.finishedTasks,
    };
  }

  /** The item has just become a member of this parent id. */
  memberAdded(item: Item, parentId: string): void {
    const tally = this.tallies.get(parentId);
    if (tally !== undefined) {
      if (this.membersOf(item.id) !== undefined) tally.folders.add(item);
      else if (item.finished) tally.finishedTasks++;
    }
    this.signals.reportChanged(parentId);
  }

  /** The item is no longer a member of this parent id. */
  memberRemoved(item: Item, parentId: string): void {
    const tally = this.tallies.get(parentId);
    if (tally !== undefined) {
      if (!tally.folders.delete(item) && item.finished) tally.finishedTasks--;
      if (this.membersOf(parentId) === undefined) this.tallies.delete(parentId);
    }
    this.signals.reportChanged(parentId);
  }

  /** The parent id got its first member: the items of that id are folders now. */
  becameParent(id: string): void {
    for (const item of this.itemsWithId(id)) {
      const tally = this.memberTally(item);
      if (tally === undefined || tally.folders.has(item)) continue;
      tally.folders.add(item);
      if (item.finished) tally.finishedTasks--;
      this.signals.reportChanged(item.parent_id);
    }
  }

  /** The parent id lost its last member: the items of that id are tasks again. */
  ceasedParent(id: string): void {
    for (const item of this.itemsWithId(id)) {
      const tally = this.memberTally(item);
      if (tally === undefined || !tally.folders.delete(item)) continue;
      if (item.finished) tally.finishedTasks++;
      this.signals.reportChanged(item.parent_id);
    }
  }

  /** A member's `finished` was written; its value is the new one. */
  finishedWritten(item: Item): void {
    const tally = this.memberTally(item);
    if (tally === undefined || tally.folders.has(item)) return;
    tally.finishedTasks += item.finished ? 1 : -1;
    this.signals.reportChanged(item.parent_id);
  }

  /** A member's `id` was written: whether it is a folder goes by its new id. */
  idWritten(item: Item): void {
    const tally = this.memberTally(item);
    if (tally === undefined) return;
    const folder = this.membersOf(item.id) !== undefined;
    if (folder === tally.folders.has(item)) return;
    if (folder) tally.folders.add(item);
    else tally.folders.delete(item);
    if (item.finished) tally.finishedTasks += folder ? -1 : 1;
    this.signals.reportChanged(item.parent_id);
  }

  private count(members: ReadonlySet<Item>): Tally {
    const tally: Tally = { folders: new Set(), finishedTasks: 0 };
    for (const member of members) {
      if (this.membersOf(member.id) !== undefined) tally.folders.add(member);
      else if (member.finished) tally.finishedTasks++;
    }
    return tally;
  }

  /** The tally the item is counted in, when it is a member of its parent id and one is kept. */
  private memberTally(item: Item): Tally | undefined {
    return this.membersOf(item.parent_id)?.has(item) ? this.tallies.get(item.parent_id) : undefined;
  }
}
