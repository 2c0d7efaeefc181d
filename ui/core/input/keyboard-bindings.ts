// The keyboard rows of the trigger table bound to their commands. A binding only builds the
// command and hands it to the executor; whether it runs is the command's own `canExecute`.
import { useEffect, useMemo } from "react";
import type { Command } from "../commands/command";
import { CopyCommand, CutCommand, PasteCommand } from "../commands/clipboard";
import { CreateChildCommand, CreateItemCommand } from "../commands/creation";
import { DeleteCommand } from "../commands/deletion";
import { CancelDragCommand } from "../commands/drag-drop";
import { DuplicateSelectionCommand } from "../commands/duplication";
import type { CommandExecutor } from "../commands/executor";
import { EnterEditCommand } from "../commands/editing";
import { ToggleFinishedCommand } from "../commands/finishing";
import { ToggleHelpCommand } from "../commands/help";
import { RedoCommand, UndoCommand } from "../commands/history";
import { OpenPrintDialogCommand } from "../commands/print";
import {
  MoveSelectionDownCommand,
  MoveSelectionFirstCommand,
  MoveSelectionLastCommand,
  MoveSelectionUpCommand,
} from "../commands/reordering";
import {
  ExtendSelectionDownCommand,
  ExtendSelectionUpCommand,
  NavigateDownCommand,
  NavigateLeftCommand,
  NavigateRightCommand,
  NavigateUpCommand,
  SelectAllCommand,
  SelectFirstCommand,
  SelectLastCommand,
} from "../commands/selection";
import {
  commandMap,
  type CommandMap,
  type KeyboardTrigger,
  type TriggerName,
} from "../commands/trigger-table";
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

/** The fresh command each key press of a bound row builds: its class, trigger row and parameters. */
const commandFactories: { readonly [Name in BoundRowName]: () => Command } = {
  SelectAllWithKeyboard: () => new SelectAllCommand(commandMap.SelectAllWithKeyboard),
  UndoWithKeyboard: () => new UndoCommand(commandMap.UndoWithKeyboard),
  RedoWithKeyboard: () => new RedoCommand(commandMap.RedoWithKeyboard),
  SelectFirstWithKeyboard: () => new SelectFirstCommand(commandMap.SelectFirstWithKeyboard),
  SelectLastWithKeyboard: () => new SelectLastCommand(commandMap.SelectLastWithKeyboard),
  DeleteWithKeyboard: () => new DeleteCommand(commandMap.DeleteWithKeyboard),
  ToggleFinishedWithKeyboard: () => new ToggleFinishedCommand(commandMap.ToggleFinishedWithKeyboard),
  NavigateDownWithKeyboard: () => new NavigateDownCommand(commandMap.NavigateDownWithKeyboard),
  NavigateUpWithKeyboard: () => new NavigateUpCommand(commandMap.NavigateUpWithKeyboard),
  NavigateRightWithKeyboard: () => new NavigateRightCommand(commandMap.NavigateRightWithKeyboard),
  NavigateLeftWithKeyboard: () => new NavigateLeftCommand(commandMap.NavigateLeftWithKeyboard),
  ExtendSelectionDownWithKeyboard: () =>
    new ExtendSelectionDownCommand(commandMap.ExtendSelectionDownWithKeyboard),
  ExtendSelectionUpWithKeyboard: () => new ExtendSelectionUpCommand(commandMap.ExtendSelectionUpWithKeyboard),
  CancelDragWithEsc: () => new CancelDragCommand(commandMap.CancelDragWithEsc),
  MoveSelectionUpWithKeyboard: () => new MoveSelectionUpCommand(commandMap.MoveSelectionUpWithKeyboard),
  MoveSelectionDownWithKeyboard: () => new MoveSelectionDownCommand(commandMap.MoveSelectionDownWithKeyboard),
  MoveSelectionFirstWithKeyboard: () =>
    new MoveSelectionFirstCommand(commandMap.MoveSelectionFirstWithKeyboard),
  MoveSelectionLastWithKeyboard: () => new MoveSelectionLastCommand(commandMap.MoveSelectionLastWithKeyboard),
  CreateItemWithKeyboard: () => new CreateItemCommand(commandMap.CreateItemWithKeyboard, {}),
  CreateChildWithKeyboard: () => new CreateChildCommand(commandMap.CreateChildWithKeyboard, {}),
  DuplicateSelectionWithKeyboard: () =>
    new DuplicateSelectionCommand(commandMap.DuplicateSelectionWithKeyboard),
  OpenPrintDialogWithKeyboard: () => new OpenPrintDialogCommand(commandMap.OpenPrintDialogWithKeyboard, {}),
  ToggleHelpWithKeyboard: () => new ToggleHelpCommand(commandMap.ToggleHelpWithKeyboard),
  // F2 builds the same command as Enter, under Enter's row.
  EnterEditWithKeyboard: () =>
    new EnterEditCommand(commandMap.EnterEditWithKeyboard, { trigger: "ENTER_SELECTED_ITEM" }),
  EnterEditWithKeyboardAlt: () =>
    new EnterEditCommand(commandMap.EnterEditWithKeyboard, { trigger: "ENTER_SELECTED_ITEM" }),
  CopyWithKeyboard: () => new CopyCommand(commandMap.CopyWithKeyboard),
  PasteWithKeyboard: () => new PasteCommand(commandMap.PasteWithKeyboard, {}),
  CutWithKeyboard: () => new CutCommand(commandMap.CutWithKeyboard),
};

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
    const createCommand = commandFactories[name];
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
