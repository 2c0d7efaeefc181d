import type { Operation } from "./operation";
import type { Pool } from "./pool";

// Recorded operations taken back on the pool: an addition removed, a removal restored at its
// rank, an update written back to its old value.

/**
 * Takes back the operations, last first, a run of additions or removals in one change of the
 * pool's list: the items come and go in the order one by one would give them. Runs inside the
 * caller's action.
 */
export function invertOperations(pool: Pool, operations: readonly Operation[]): void {
  for (let end = operations.length; end > 0;) {
    const { type } = operations[end - 1];
    let start = end - 1;
    if (type !== "update") while (start > 0 && operations[start - 1].type === type) start--;
    const run = operations.slice(start, end).reverse();
    if (type === "update") invertOperation(pool, run[0]);
    else if (type === "add") pool.removeItemsById(run.map((operation) => operation.itemId));
    else
      pool.restoreItems(
        run.flatMap((operation) =>
          operation.type === "remove" && operation.itemData !== undefined ? [operation] : [],
        ),
      );
    end = start;
  }
}

/** Takes back one operation on the pool. */
export function invertOperation(pool: Pool, operation: Operation): void {
  if (operation.type === "update") {
    pool
      .getItemById(operation.itemId)
      ?.updateField(operation.property, (operation.oldValue ?? null) as never);
  } else if (operation.type === "add") {
    pool.removeItemById(operation.itemId);
  } else if (operation.itemData !== undefined) {
    pool.restoreItems([operation]);
  }
}
