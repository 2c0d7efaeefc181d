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
import type { HotkeyCallback, HotkeyOptions } from "./hotkey-registry";
import { useHotkeysContext } from "./HotkeysProvider";
import { checkDistinctKeys, checkedHotkey, type KeyCandidate } from "./key-resolver";
import { platformKeys } from "./platform-keys";

export type KeyboardRowName = {
  [Name in TriggerName]: CommandMap[Name] extends KeyboardTrigger ? Name : never;
}[TriggerName];

// Every bound row in registration order: whether the binding cancels the key's default action,
// and whether it also fires while the focus is in editable content. The core's bindings fire in
// every interaction context (each command's `canExecute` decides). The keyboard rows missing here
// have no binding of the core: the item editor resolves its own keys, "any" is no key, and
// Ctrl+W, Ctrl+N and Ctrl+O are bound by the documents (their commands live there).
// prettier-ignore
const bindingTable = [
  ["SelectAllWithKeyboard",           true,  false],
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

/** Bound rows: the row, whether it cancels the key's default, whether it fires in the editor. */
export type BindingTable<Name extends KeyboardRowName> = readonly (readonly [Name, boolean, boolean])[];

export interface KeyboardBinding {
  /** The bound row, whose keys the binding listens to. */
  readonly row: KeyboardTrigger;
  readonly keys: string;
  readonly callback: HotkeyCallback;
  readonly options: HotkeyOptions;
}

/**
 * The registrations of a table's rows, in table order, each running a fresh command of its row,
 * built by `actions`, through `executor`. Callbacks and options are made once here, so
 * registering them again is never needed while the executor stays. The rows' keys are checked
 * here: an unknown key name, or two rows that one press would both find, is an error.
 * `onlyInRowContext` holds every binding of the table to its row's interaction context.
 */
export function bindRows<Name extends KeyboardRowName>(
  table: BindingTable<Name>,
  actions: { readonly [Row in Name]: () => Command },
  executor: Pick<CommandExecutor, "executeCommand">,
  platform: string,
  onlyInRowContext = false,
): KeyboardBinding[] {
  const bindings = table.map(([name, preventDefault, enableOnContentEditable]) => {
    const createCommand = actions[name];
    const row = commandMap[name];
    const keys = platformKeys(row, platform);
    return {
      row,
      keys,
      hotkey: checkedHotkey(keys, name),
      callback: () => executor.executeCommand(createCommand()),
      options: { preventDefault, enableOnContentEditable, row, onlyInRowContext },
    };
  });
  checkDistinctKeys(
    bindings.map(({ row, hotkey }) => ({ row, hotkey, whileEditing: false, onlyInRowContext })),
  );
  return bindings.map(({ row, keys, callback, options }) => ({ row, keys, callback, options }));
}

/** The core's bindings, from its trigger actions. */
export function keyboardBindings(
  executor: Pick<CommandExecutor, "executeCommand">,
  platform: string,
): KeyboardBinding[] {
  return bindRows(bindingTable, coreActions, executor, platform);
}

// The item editor's own keys, resolved by the editor's handler before any binding sees them, and
// whether they act whatever modifiers are held: Escape and the arrows do, Enter only alone.
// prettier-ignore
const editorRows = [
  ["CreateItemFromEditWithKeyboard",  false],
  ["ExitEditWithKeyboard",            true ],
  ["ChangeEditCaretUpWithKeyboard",   true ],
  ["ChangeEditCaretDownWithKeyboard", true ],
] as const satisfies readonly (readonly [KeyboardRowName, boolean])[];

export type EditorKeyCandidate = KeyCandidate & {
  readonly row: KeyboardTrigger<(typeof editorRows)[number][0]>;
};

const editorCandidates = new Map<string, readonly EditorKeyCandidate[]>();

/** The editor's keys on `platform`, checked once: they fire in the editor, in the context "edition". */
export function editorKeyCandidates(platform: string): readonly EditorKeyCandidate[] {
  let candidates = editorCandidates.get(platform);
  if (candidates === undefined) {
    candidates = editorRows.map(([name, anyModifiers]) => {
      const row = commandMap[name];
      const hotkey = checkedHotkey(platformKeys(row, platform), name);
      return { row, hotkey, whileEditing: true, onlyInRowContext: true, anyModifiers };
    });
    checkDistinctKeys(candidates);
    editorCandidates.set(platform, candidates);
  }
  return candidates;
}

/** Registers `bindings` while the calling view is mounted; keep them memoised. */
export function useRegisteredBindings(bindings: readonly KeyboardBinding[]): void {
  const { registerHotkey } = useHotkeysContext();
  useEffect(() => {
    const unregister = bindings.map(({ keys, callback, options }) => registerHotkey(keys, callback, options));
    return () => unregister.forEach((remove) => remove());
  }, [registerHotkey, bindings]);
}

/** Registers the core's keyboard bindings while the calling view is mounted. */
export function useKeyboardBindings(): void {
  const { commands, host } = useStore();
  useRegisteredBindings(useMemo(() => keyboardBindings(commands, host.platform), [commands, host]));
}
