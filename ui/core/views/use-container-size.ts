import { useEffect, type RefObject } from "react";
import { useStore } from "../commands/store-context";

/** Reports the element's content size to the interaction state, now and on every change. */
export function useContainerSize(ref: RefObject<HTMLElement | null>): void {
  const { ui } = useStore();
  useEffect(() => {
    const element = ref.current;
    if (element === null) return;
    const sizes = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1].contentRect;
      ui.setContainerSize(box.width, box.height);
    });
    sizes.observe(element);
    return () => sizes.disconnect();
  }, [ref, ui]);
}
