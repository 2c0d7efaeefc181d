import { action, computed, makeObservable, observableRef, observe, type IObjectDidChange } from "mobx";
import { walkDepthFirst } from "./depth-first";
import type { ModelStore } from "./model-store";
import { keepKeyOrder, keysInOrder, writeJson } from "./ordered-json";
import {
  finishedChecker,
  itemChecker,
  parentIdChecker,
  positionChecker,
  textChecker,
  trashedChecker,
  validateOrThrow,
} from "./schemas";

/** The ten fields of an item, in the order of its plain record and of the document. */
export const ITEM_FIELDS = [
  "id",
  "parent_id",
  "position",
  "text",
  "finished",
  "finishedAt",
  "trashed",
  "trashedAt",
  "createdAt",
  "updatedAt",
] as const;

export type ItemField = (typeof ITEM_FIELDS)[number];

/** The fields that hold a date or null. */
export const ITEM_DATE_FIELDS = ["finishedAt", "trashedAt", "createdAt", "updatedAt"] as const;

const itemFieldNames: ReadonlySet<string> = new Set(ITEM_FIELDS);

function isItemField(key: string): key is ItemField {
  return itemFieldNames.has(key);
}

export interface ItemFields {
  id: string;
  parent_id: string;
  position: string;
  text: string;
  finished: boolean;
  finishedAt: Date | null;
  trashed: boolean;
  trashedAt: Date | null;
  createdAt: Date | null;
  updatedAt: Date | null;
}

/**
 * A plain item record: the ten fields, then the record's further keys. Built on a
 * null-prototype object, so a further key named `__proto__` is just a key.
 */
export type ItemRecord = ItemFields & { readonly [extra: string]: unknown };

/** What an item is built from: any of the ten fields, and further keys kept as they are. */
export type ItemData = Partial<ItemFields> & { readonly [extra: string]: unknown };

/** A null-prototype copy of a record's own keys, in their order. */
export function copyRecord(data: { readonly [key: string]: unknown }): Record<string, unknown> {
  const copy: Record<string, unknown> = Object.create(null);
  const keys = keysInOrder(data);
  for (const key of keys) copy[key] = data[key];
  return keepKeyOrder(copy, keys);
}

export class Item implements ItemFields {
  id = "";
  parent_id = "root";
  position = "";
  text = "";
  finished = false;
  finishedAt: Date | null = null;
  trashed = false;
  trashedAt: Date | null = null;
  createdAt: Date | null = null;
  updatedAt: Date | null = null;

  readonly store: ModelStore;
  /** Keys of the data that are not fields, with their values, in their order. */
  private readonly extras = new Map<string, unknown>();
  /** `recordText()` until a field changes. */
  private cachedRecordText: string | null = null;

  constructor(store: ModelStore, data: ItemData) {
    this.store = store;
    const fields = this as unknown as Record<ItemField, unknown>;
    for (const key of keysInOrder(data)) {
      if (isItemField(key)) fields[key] = data[key];
      else this.extras.set(key, data[key]);
    }
    makeObservable<Item, "recordWrite">(this, {
      id: observableRef,
      parent_id: observableRef,
      position: observableRef,
      text: observableRef,
      finished: observableRef,
      finishedAt: observableRef,
      trashed: observableRef,
      trashedAt: observableRef,
      createdAt: observableRef,
      updatedAt: observableRef,
      hasChildren: computed,
      children: computed,
      progression: computed,
      updateParentId: action,
      updatePosition: action,
      updateText: action,
      updateFinished: action,
      updateTrashed: action,
      updateField: action,
      recordWrite: action,
    });
    observe(this, (change) => this.recordWrite(change));
  }

  /** The item's record: the ten fields in order, then its further keys. */
  toPlain(): ItemRecord {
    const record: Record<string, unknown> = Object.create(null);
    for (const field of ITEM_FIELDS) record[field] = this[field];
    if (this.extras.size === 0) return record as ItemRecord;
    for (const [key, value] of this.extras) record[key] = value;
    // A further key such as "2" would otherwise move before the fields.
    return keepKeyOrder(record, [...ITEM_FIELDS, ...this.extras.keys()]) as ItemRecord;
  }

  /**
   * The record as the document writes it (compact JSON), made again only after a field
   * changed; null while the record breaks the document rules.
   */
  recordText(): string | null {
    if (this.cachedRecordText !== null) return this.cachedRecordText;
    const record = this.toPlain();
    if (!itemChecker.check(record)) return null;
    this.cachedRecordText = writeJson(record);
    return this.cachedRecordText;
  }

  get hasChildren(): boolean {
    return this.children.length > 0;
  }

  /** The items whose parent is this item, in position order. */
  get children(): Item[] {
    return this.store.pool.getItemsByParentId(this.id);
  }

  /**
   * 0 or 1 for a task; for a folder the mean of its children's, each child counting once.
   * Worked out in one walk of the subtree rather than from the children's own values, so that
   * no chain of derived values grows with the depth. A document read from a file may hold a
   * parent loop (or an id twice, one below the other): the walk leaves out a child that is
   * already on the way down to it.
   */
  get progression(): number {
    const values = new Map<Item, number>();
    walkDepthFirst<Item>([this], (item) => item.children, {
      leave: (item) => {
        let sum = 0;
        let count = 0;
        for (const child of item.children) {
          const value = values.get(child);
          if (value === undefined) continue;
          sum += value;
          count++;
        }
        values.set(item, count === 0 ? (item.finished ? 1 : 0) : sum / count);
      },
    });
    return values.get(this) ?? 0;
  }

  updateParentId(value: string): void {
    validateOrThrow(parentIdChecker, value);
    this.parent_id = value;
    this.updatedAt = new Date();
  }

  updatePosition(value: string): void {
    validateOrThrow(positionChecker, value);
    this.position = value;
    this.updatedAt = new Date();
  }

  updateText(value: string): void {
    validateOrThrow(textChecker, value);
    this.text = value;
    this.updatedAt = new Date();
  }

  updateFinished(value: boolean): void {
    validateOrThrow(finishedChecker, value);
    this.finished = value;
    const stamp = new Date();
    this.finishedAt = value ? stamp : null;
    this.updatedAt = stamp;
  }

  updateTrashed(value: boolean): void {
    validateOrThrow(trashedChecker, value);
    this.trashed = value;
    const stamp = new Date();
    this.trashedAt = value ? stamp : null;
    this.updatedAt = stamp;
  }

  /** Writes a field as given: no check, no stamp. Undo and redo restore fields with it. */
  updateField<F extends ItemField>(name: F, value: ItemFields[F]): void {
    (this as ItemFields)[name] = value;
  }

  // Runs after every changing write of a field: the write stays even when recording fails.
  private recordWrite(change: IObjectDidChange): void {
    if (change.type !== "update") return;
    this.cachedRecordText = null;
    const property = change.name as ItemField;
    this.store.pool.noteFieldWrite(this, property, change.oldValue);
    this.store.transactions.recordOperation({
      type: "update",
      itemId: this.id,
      property,
      oldValue: change.oldValue,
      newValue: change.newValue,
    });
  }
}
