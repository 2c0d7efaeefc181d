import { reaction, runInAction } from "mobx";
import { useEffect } from "react";
import { commandMap } from "../commands/trigger-table";
import { useStore } from "../commands/store-context";
import { isHotkeyPressed } from "./hotkeys-tracker";
import { platformModifier } from "./platform-keys";

/** How often a running drag asks whether the duplicate modifier is held, in milliseconds. */
export const DUPLICATE_POLL_INTERVAL = 50;

/**
 * While a drag runs, keeps `isCopy` of the drag record up to date with the duplicate modifier,
 * for the copy sign of the dragged row. The drop reads the modifier itself.
 */
export function useDuplicateModifierPoll(): void {
  const store = useStore();
  useEffect(() => {
    const { ui } = store;
    let timer: ReturnType<typeof setInterval> | undefined;
    const stop = () => {
      clearInterval(timer);
      timer = undefined;
    };
    const poll = () =>
      runInAction(() => {
        const isCopy = isHotkeyPressed(
          platformModifier(commandMap.DuplicateSelectionWithDrag, store.host.platform),
        );
        const record = ui.dragging;
        if (record !== null && record.isCopy !== isCopy) ui.setDragging({ ...record, isCopy });
      });
    const dispose = reaction(
      () => ui.dragging?.status === "drag",
      (dragging) => {
        stop();
        if (dragging) timer = setInterval(poll, DUPLICATE_POLL_INTERVAL);
      },
      { fireImmediately: true },
    );
    return () => {
      dispose();
      stop();
    };
  }, [store]);
}
