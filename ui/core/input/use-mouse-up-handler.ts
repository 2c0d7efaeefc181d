import { runInAction } from "mobx";
import { useRef } from "react";
import {
  CancelDragCommand,
  DuplicateSelectionWithDragCommand,
  MoveSelectionWithDragCommand,
} from "../commands/drag-drop";
import { EnterEditCommand } from "../commands/editing";
import type { CoreStore } from "../commands/core-store";
import { commandMap } from "../commands/trigger-table";
import { useStore } from "../commands/store-context";
import { markedId, marks } from "./element-marks";
import { isHotkeyPressed } from "./hotkeys-tracker";
import { platformModifier } from "./platform-keys";
import { useEventListener } from "./use-event-listener";

/** A second release on the same row counts as a double click when less than this has passed, in ms. */
export const DOUBLE_CLICK_INTERVAL = 300;

/** The last release on a row: its item and when it happened. */
interface Release {
  itemId: string;
  time: number;
}

/**
 * Releases of any button anywhere in the window: drops a running drag, moving or (with the
 * duplicate modifier held now) copying the selection, always ends the drag, and turns two
 * quick releases on one row into editing it.
 */
export function useMouseUpHandler(): void {
  const store = useStore();
  const lastRelease = useRef<Release>({ itemId: "", time: 0 });
  useEventListener("mouseup", (event) => handleRelease(store, event, lastRelease.current));
}

function handleRelease(store: CoreStore, event: MouseEvent, lastRelease: Release): void {
  const { ui, commands } = store;
  runInAction(() => {
    try {
      if (ui.dragging?.status === "drag" && ui.isValidDrop()) {
        const copies = isHotkeyPressed(
          platformModifier(commandMap.DuplicateSelectionWithDrag, store.host.platform),
        );
        commands.executeCommand(
          copies
            ? new DuplicateSelectionWithDragCommand(commandMap.DuplicateSelectionWithDrag)
            : new MoveSelectionWithDragCommand(commandMap.MoveSelectionWithDrag),
        );
      }
    } finally {
      commands.executeCommand(new CancelDragCommand(commandMap.CancelDragWithMouseUp));
    }
  });
  const itemId = markedId(event.target, marks.item);
  if (itemId === null) return;
  const now = Date.now();
  if (itemId === lastRelease.itemId && now - lastRelease.time < DOUBLE_CLICK_INTERVAL) {
    commands.executeCommand(
      new EnterEditCommand(commandMap.EnterEditWithMouse, { trigger: "DOUBLE_CLICK", itemId }),
    );
    lastRelease.itemId = "";
    lastRelease.time = 0;
  } else {
    lastRelease.itemId = itemId;
    lastRelease.time = now;
  }
}
