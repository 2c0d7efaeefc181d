import type { ItemField, ItemRecord } from "./item";

/** One recorded change of the pool: a field write, or an item entering or leaving the list. */
export type Operation = UpdateOperation | AddOperation | RemoveOperation;

export interface UpdateOperation {
  readonly type: "update";
  readonly itemId: string;
  readonly property: ItemField;
  readonly oldValue: unknown;
  readonly newValue: unknown;
}

export interface AddOperation {
  readonly type: "add";
  readonly itemId: string;
  readonly itemData: ItemRecord;
}

export interface RemoveOperation {
  readonly type: "remove";
  readonly itemId: string;
  readonly itemData: ItemRecord;
  /** The rank it held, so that taking the removal back puts it where it was in the document. */
  readonly rank?: number;
}
