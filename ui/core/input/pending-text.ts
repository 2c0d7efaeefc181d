// The item editor keeps the text being typed to itself until its editing ends. A handler that
// takes the focus from the editor while the editing goes on, in a context where the editor's
// own commit would be refused, hands that text in first through the editor registered here.

const commits = new Map<string, () => void>();

/** Registers how the editor of an item commits its pending text; returns the function that removes it. */
export function registerPendingTextCommit(itemId: string, commit: () => void): () => void {
  commits.set(itemId, commit);
  return () => {
    if (commits.get(itemId) === commit) commits.delete(itemId);
  };
}

/** Commits the pending text of the item's editor, when one is registered. */
export function commitPendingText(itemId: string): void {
  commits.get(itemId)?.();
}
