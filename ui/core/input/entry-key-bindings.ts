// The keys that lead into a document while nothing is selected: Down and Home select the root
// column's first row, Up and End its last; in an empty document Insert and Enter create the first
// item. Each fires only in its row's context ("none"), so the same keys keep their meaning in a
// selection.
import { useMemo } from "react";
import type { CommandExecutor } from "../commands/executor";
import { useStore } from "../commands/store-context";
import { coreActions } from "../commands/trigger-actions";
import { bindRows, useRegisteredBindings, type KeyboardBinding } from "./keyboard-bindings";

// prettier-ignore
const entryBindingTable = [
  ["SelectFirstRowWithKeyboard",  true, false],
  ["SelectFirstRowWithHome",      true, false],
  ["SelectLastRowWithKeyboard",   true, false],
  ["SelectLastRowWithEnd",        true, false],
  ["CreateFirstItemWithKeyboard", false, false],
  ["CreateFirstItemWithEnter",    false, false],
] as const;

export function entryKeyBindings(
  executor: Pick<CommandExecutor, "executeCommand">,
  platform: string,
): KeyboardBinding[] {
  return bindRows(entryBindingTable, coreActions, executor, platform, true);
}

/** Registers the entry keys while the calling view is mounted. */
export function useEntryKeyBindings(): void {
  const { commands, host } = useStore();
  useRegisteredBindings(useMemo(() => entryKeyBindings(commands, host.platform), [commands, host]));
}
