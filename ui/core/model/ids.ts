import { createId as createCuid } from "@paralleldrive/cuid2";

/** A new item identifier: 24 lower-case letters and digits, starting with a letter. */
export function createId(): string {
  return createCuid();
}

/** The fixed parent of top-level items. */
export const ROOT_ID = "root";

/** The fixed parent of deleted items. */
export const TRASH_ID = "trash";
