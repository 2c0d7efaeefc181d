/**
 * Visits the trees below `roots` depth first without recursion, so that a document nested
 * thousands of levels deep is walked like a flat one: `enter` before a node's children, `leave`
 * after them (with the children `childrenOf` gave), children in the order `childrenOf` gives. A
 * child that is already on the way down to it (a parent loop) is left out, so every walk ends.
 */
export function walkDepthFirst<T>(
  roots: readonly T[],
  childrenOf: (node: T) => readonly T[],
  {
    enter,
    leave,
  }: {
    enter?: (node: T, depth: number) => void;
    leave?: (node: T, depth: number, children: readonly T[]) => void;
  },
): void {
  const onPath = new Set<T>();
  const stack: { node: T; children: readonly T[] | null; next: number }[] = [];
  for (let at = roots.length - 1; at >= 0; at--) stack.push({ node: roots[at], children: null, next: 0 });
  while (stack.length > 0) {
    const frame = stack[stack.length - 1];
    if (frame.children === null) {
      onPath.add(frame.node);
      enter?.(frame.node, onPath.size - 1);
      frame.children = childrenOf(frame.node);
    }
    if (frame.next < frame.children.length) {
      const child = frame.children[frame.next++];
      if (!onPath.has(child)) stack.push({ node: child, children: null, next: 0 });
      continue;
    }
    stack.pop();
    leave?.(frame.node, onPath.size - 1, frame.children);
    onPath.delete(frame.node);
  }
}
