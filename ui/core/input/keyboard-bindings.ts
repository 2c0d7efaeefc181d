// The keyboard rows of the trigger table bound to their commands. A binding only builds the
// command and hands it to the executor; whether it runs is the command's own `canExecute`.
import { useEffect, useMemo } from "react";
import type { CommandExecutor } from "../commands/executor";
import { coreActions } from "../commands/trigger-actions";
import {
  commandMap,
  type CommandMap,
  type KeyboardTrigger,
  type TriggerName,
} from "../commands/trigger-table";
import type { Command } from "../commands/command";
import { useStore } from "../commands/store-context";
import type { HotkeyCallback, HotkeyOptions } from "./hotkeyRegistry";
import { useHotkeysContext } from "./HotkeysProvider";
import { platformKeys } from "./platformKeys";

type KeyboardRowName = {
  [Name in TriggerName]: CommandMap[Name] extends KeyboardTrigger ? Name : never;
}[TriggerName];

// Every bound row in registration order: whether the binding cancels the key's default action,
// and whether it also fires while the focus is in editable content. The keyboard rows missing
// here have no binding: the item editor handles its own keys, "any" is no key, and Ctrl+W,
// Ctrl+N and Ctrl+O run nothing (new, open and close belong to the main menu).
// prettier-ignore
const bindingTable = [
  ["SelectAllWithKeyboard",           false, false],
  ["UndoWithKeyboard",                true,  false],
  ["RedoWithKeyboard",                true,  false],
  ["SelectFirstWithKeyboard",         false, false],
  ["SelectLastWithKeyboard",          false, false],
  ["DeleteWithKeyboard",              false, false],
  ["ToggleFinishedWithKeyboard",      false, false],
  ["NavigateDownWithKeyboard",        false, false],
  ["NavigateUpWithKeyboard",          false, false],
  ["NavigateRightWithKeyboard",       false, false],
  ["NavigateLeftWithKeyboard",        false, false],
  ["ExtendSelectionDownWithKeyboard", false, false],
  ["ExtendSelectionUpWithKeyboard",   false, false],
  ["CancelDragWithEsc",               false, false],
  ["MoveSelectionUpWithKeyboard",     false, false],
  ["MoveSelectionDownWithKeyboard",   false, false],
  ["MoveSelectionFirstWithKeyboard",  false, false],
  ["MoveSelectionLastWithKeyboard",   false, false],
  ["EnterEditWithKeyboard",           true,  false],
  ["EnterEditWithKeyboardAlt",        false, false],
  ["CreateItemWithKeyboard",          false, false],
  ["CreateChildWithKeyboard",         false, true ],
  ["DuplicateSelectionWithKeyboard",  true,  true ],
  ["CopyWithKeyboard",                true,  false],
  ["PasteWithKeyboard",               true,  false],
  ["CutWithKeyboard",                 true,  false],
  ["OpenPrintDialogWithKeyboard",     true,  false],
  ["ToggleHelpWithKeyboard",          true,  false],
] as const satisfies readonly (readonly [KeyboardRowName, boolean, boolean])[];

type BoundRowName = (typeof bindingTable)[number][0];

/** The command each key press of a bound row builds, from the trigger actions. */
const boundActions: { readonly [Name in BoundRowName]: () => Command } = coreActions;

export interface KeyboardBinding {
  /** The bound row, whose keys the binding listens to. */
  readonly row: KeyboardTrigger;
  readonly keys: string;
  readonly callback: HotkeyCallback;
  readonly options: HotkeyOptions;
}

/**
 * The registrations of the bound rows, in table order, each running a fresh command of its row
 * through `executor`. Callbacks and options are made once here, so registering them again is
 * never needed while the executor stays.
 */
export function keyboardBindings(
  executor: Pick<CommandExecutor, "executeCommand">,
  platform: string,
): KeyboardBinding[] {
  return bindingTable.map(([name, preventDefault, enableOnContentEditable]) => {
    const createCommand = boundActions[name];
    const row = commandMap[name];
    return {
      row,
      keys: platformKeys(row, platform),
      callback: () => executor.executeCommand(createCommand()),
      options: { preventDefault, enableOnContentEditable },
    };
  });
}

/** Registers the keyboard bindings while the calling view is mounted. */
export function useKeyboardBindings(): void {
  const { commands, host } = useStore();
  const { registerHotkey } = useHotkeysContext();
  const bindings = useMemo(() => keyboardBindings(commands, host.platform), [commands, host]);
  useEffect(() => {
    const unregister = bindings.map(({ keys, callback, options }) => registerHotkey(keys, callback, options));
    return () => unregister.forEach((remove) => remove());
  }, [registerHotkey, bindings]);
}
