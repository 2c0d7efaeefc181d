import { action, computed, createAtom, type IAtom, type IComputedValue } from "mobx";
import type { ChildKindsOf } from "./child-kinds";
import { walkDepthFirst } from "./depth-first";
import { checkWriteAllowed, readIsObserved } from "./keyed-atoms";
import type { ModelStore } from "./model-store";
import { keepKeyOrder, keysInOrder, writeJson } from "./ordered-json";
import { writtenDate } from "./written-date";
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

/** Each field's place in `ITEM_FIELDS`, which is also its place in an item's values. */
const fieldIndexes: ReadonlyMap<string, number> = new Map(ITEM_FIELDS.map((field, index) => [field, index]));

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

/** The fields of a record that leaves them out. */
function defaultFields(): ItemFields {
  return {
    id: "",
    parent_id: "root",
    position: "",
    text: "",
    finished: false,
    finishedAt: null,
    trashed: false,
    trashedAt: null,
    createdAt: null,
    updatedAt: null,
  };
}

/** Which fields hold a date, by their place in `ITEM_FIELDS`. */
const isDateField: readonly boolean[] = ITEM_FIELDS.map((field) =>
  (ITEM_DATE_FIELDS as readonly string[]).includes(field),
);

/**
 * A record as the document reader hands it on: the ten fields, where a date may still be its
 * text in the writer's form (read into a date when first asked for).
 */
export type ReadRecord = ItemData | { readonly [field: string]: unknown };

/** Whether the record's own keys are exactly the ten fields, in their order. */
export function holdsFieldsInOrder(record: object): boolean {
  let at = 0;
  for (const key in record) {
    // Keys are interned: comparing them costs a pointer's comparison.
    if (at === ITEM_FIELDS.length || key !== ITEM_FIELDS[at]) return false;
    at++;
  }
  return at === ITEM_FIELDS.length;
}

/** The derived values of an item, each made as a computed value on its first read. */
const derivations = {
  children: deriveChildren,
  hasChildren: deriveHasChildren,
  progression: deriveProgression,
};

type Derived = keyof typeof derivations;

/**
 * One item of the document. Cheap to make by the hundred thousand: the fields live in a plain
 * list behind accessors declared once on the prototype, and the MobX signals of a field (or a
 * derived value) are made only when a derivation first reads it.
 */
export class Item implements ItemFields {
  declare id: string;
  declare parent_id: string;
  declare position: string;
  declare text: string;
  declare finished: boolean;
  declare finishedAt: Date | null;
  declare trashed: boolean;
  declare trashedAt: Date | null;
  declare createdAt: Date | null;
  declare updatedAt: Date | null;

  readonly store: ModelStore;
  /**
   * The fields' values by name: the item's own object, or the record it was read from, taken as
   * it is where it holds the ten fields alone (a load then copies nothing). A date field may hold
   * the date's text in the writer's form until it is first read.
   */
  private readonly fields: Record<string, unknown>;
  /** As read from the document and never written since: the read checked the fields. */
  private asRead = false;
  /** Per field, its signal once a derivation has read it. */
  private atoms: (IAtom | undefined)[] | null = null;
  /** Per derived value, its computed value once read. */
  private derived: Partial<Record<Derived, IComputedValue<unknown>>> | null = null;
  /** Keys of the data that are not fields, with their values, in their order; none mostly. */
  private extras: Map<string, unknown> | null = null;
  /** `recordText()` of an item written since it was read, until a field changes. */
  private cachedRecordText: string | null = null;
  /**
   * Its rank in its pool's order while pooled, -1 otherwise; kept by the pool alone, here rather
   * than in a map of the pool's, which costs a hundred thousand entries to fill at each load.
   */
  poolRank = -1;

  /**
   * An item of its own copy of the data; `read` says that the data is a record a document reader
   * read and checked, and that nobody else keeps: one of the ten fields alone, in order, is then
   * taken as it is.
   */
  constructor(store: ModelStore, data: ReadRecord, read = false) {
    this.store = store;
    if (read && holdsFieldsInOrder(data)) {
      this.fields = data as Record<string, unknown>;
      this.asRead = true;
      return;
    }
    const fields = defaultFields() as unknown as Record<string, unknown>;
    for (const key of keysInOrder(data)) {
      if (fieldIndexes.has(key)) fields[key] = (data as Record<string, unknown>)[key];
      else (this.extras ??= new Map()).set(key, (data as Record<string, unknown>)[key]);
    }
    this.fields = fields;
    if (read) readDateTexts(fields);
  }

  static {
    ITEM_FIELDS.forEach((field, index) => {
      Object.defineProperty(this.prototype, field, {
        get(this: Item) {
          return this.readField(index);
        },
        set(this: Item, value: unknown) {
          this.writeField(index, value);
        },
        configurable: true,
      });
    });
  }

  /** The item's record: the ten fields in order, then its further keys. */
  toPlain(): ItemRecord {
    const record: Record<string, unknown> = Object.create(null);
    for (const field of ITEM_FIELDS) record[field] = this[field];
    if (this.extras === null) return record as ItemRecord;
    for (const [key, value] of this.extras) record[key] = value;
    // A further key such as "2" would otherwise move before the fields.
    return keepKeyOrder(record, [...ITEM_FIELDS, ...this.extras.keys()]) as ItemRecord;
  }

  /**
   * The record as the document writes it (compact JSON), made again only after a field
   * changed; null while the record breaks the document rules.
   */
  recordText(): string | null {
    // Its record as read: dates still as texts write alike, and nothing needs checking again. Made
    // anew when asked for: a text kept for each of a million items held hundreds of megabytes.
    if (this.asRead) return JSON.stringify(this.fields);
    if (this.cachedRecordText !== null) return this.cachedRecordText;
    const record = this.toPlain();
    if (!itemChecker.check(record)) return null;
    // Without further keys a record holds only the fields, in order, none of them integer-like,
    // and checked values that the engine's own writer writes alike, several times faster.
    this.cachedRecordText = this.extras === null ? JSON.stringify(record) : writeJson(record);
    return this.cachedRecordText;
  }

  get hasChildren(): boolean {
    return this.derive("hasChildren");
  }

  /** The items whose parent is this item, in position order. */
  get children(): Item[] {
    return this.derive("children");
  }

  /**
   * 0 or 1 for a task; for a folder the mean of its children's, each child counting once.
   * Worked out in one walk of the subtree rather than from the children's own values, so that
   * no chain of derived values grows with the depth. A document read from a file may hold a
   * parent loop (or an id twice, one below the other): the walk leaves out a child that is
   * already on the way down to it.
   */
  get progression(): number {
    return this.derive("progression");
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

  private readField(index: number): unknown {
    if (readIsObserved()) this.fieldAtom(index).reportObserved();
    return this.value(index);
  }

  private value(index: number): unknown {
    const field = ITEM_FIELDS[index];
    const value = this.fields[field];
    if (!isDateField[index] || typeof value !== "string") return value;
    // A date's text as read, checked then: its date once, kept, so that every read sees one date.
    const date = writtenDate(value);
    if (date === undefined) return value;
    this.fields[field] = date;
    return date;
  }

  // As a MobX observable: an equal value (the same value, not merely an equal date) changes
  // nothing; a new one is stored, its observers told, then the write is recorded.
  private writeField(index: number, value: unknown): void {
    const atom = this.atoms?.[index];
    checkWriteAllowed(atom, this.signalName(ITEM_FIELDS[index]));
    const oldValue = this.value(index);
    if (Object.is(oldValue, value)) return;
    this.fields[ITEM_FIELDS[index]] = value;
    this.asRead = false;
    atom?.reportChanged();
    this.recordWrite(ITEM_FIELDS[index], oldValue, value);
  }

  // Runs after every changing write of a field: the write stays even when recording fails.
  private recordWrite(property: ItemField, oldValue: unknown, newValue: unknown): void {
    this.cachedRecordText = null;
    this.store.pool.noteFieldWrite(this, property, oldValue);
    this.store.transactions.recordOperation({
      type: "update",
      itemId: this.id,
      property,
      oldValue,
      newValue,
    });
  }

  private fieldAtom(index: number): IAtom {
    const atoms = (this.atoms ??= new Array<IAtom | undefined>(ITEM_FIELDS.length));
    return (atoms[index] ??= createAtom(this.signalName(ITEM_FIELDS[index])));
  }

  private derive<D extends Derived>(name: D): ReturnType<(typeof derivations)[D]> {
    const derived = (this.derived ??= {});
    const value = (derived[name] ??= computed<unknown>(derivations[name], {
      name: this.signalName(name),
      context: this,
    }));
    return value.get() as ReturnType<(typeof derivations)[D]>;
  }

  private signalName(member: string): string {
    return import.meta.env.DEV ? "Item@" + this.fields.id + "." + member : "Item";
  }
}

// Defined once for every item; each runs as a MobX action.
for (const name of [
  "updateParentId",
  "updatePosition",
  "updateText",
  "updateFinished",
  "updateTrashed",
  "updateField",
  "recordWrite",
] as const) {
  const method = (Item.prototype as unknown as Record<string, (...args: never[]) => unknown>)[name];
  Object.defineProperty(Item.prototype, name, {
    value: action(name, method),
    writable: true,
    configurable: true,
  });
}

function deriveChildren(this: Item): Item[] {
  return this.store.pool.getItemsByParentId(this.id);
}

// From the parent index alone: no sorting, and no dependence on the children's positions.
function deriveHasChildren(this: Item): boolean {
  return this.store.pool.hasItemsWithParentId(this.id);
}

function deriveProgression(this: Item): number {
  const values = new Map<Item, number>();
  const { pool } = this.store;
  // Only folders are walked: a folder's tasks come counted, so the walk spares every task (and
  // every folder a sorted list, since a mean does not depend on the order).
  const kinds = new Map<Item, ChildKindsOf>();
  const foldersOf = (item: Item) => {
    const of = pool.getChildKinds(item.id);
    kinds.set(item, of);
    return of.folders;
  };
  walkDepthFirst<Item>([this], foldersOf, {
    leave: (item, _depth, folders) => {
      const { tasks, finishedTasks } = kinds.get(item)!;
      let sum = finishedTasks;
      let count = tasks;
      for (const child of folders) {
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

/** Reads the date texts in the writer's form that a record read from a document may hold. */
function readDateTexts(fields: Record<string, unknown>): void {
  for (const field of ITEM_DATE_FIELDS) {
    const value = fields[field];
    if (typeof value === "string") fields[field] = writtenDate(value) ?? value;
  }
}
