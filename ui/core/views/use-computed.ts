import { computed } from "mobx";
import { useMemo, type DependencyList } from "react";

/**
 * A value derived from observable state, for an observer view that should redraw only when
 * the value itself changes, not whenever something it reads does. `derive` is taken anew
 * only when `deps` change.
 */
export function useComputed<T>(derive: () => T, deps: DependencyList): T {
  const box = useMemo(() => computed(derive), deps);
  return box.get();
}
