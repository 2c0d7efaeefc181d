// Ctrl+N, Ctrl+O and Ctrl+W (Cmd on macOS): the main menu's New, Open and Close from the keyboard.
import { useMemo } from "react";
import type { CommandExecutor } from "../core/commands/executor";
import { useStore } from "../core/commands/store-context";
import { bindRows, useRegisteredBindings, type KeyboardBinding } from "../core/input/keyboard-bindings";
import { documentActions } from "./document-actions";

// prettier-ignore
const documentBindingTable = [
  ["NewFileWithKeyboard",          true, false],
  ["OpenFileWithKeyboard",         true, false],
  ["CloseCurrentFileWithKeyboard", true, false],
] as const;

/**
 * The bindings of the file keys. Each fires only in its row's context (a row selected), where
 * the shortcuts panel lists it: not over the start screen or a dialog, nor while editing.
 */
export function documentKeyBindings(
  commands: Pick<CommandExecutor, "executeCommand">,
  platform: string,
): KeyboardBinding[] {
  return bindRows(documentBindingTable, documentActions, commands, platform, true);
}

/** Registers the file keys while the calling view is mounted. */
export function useDocumentKeyBindings(): void {
  const store = useStore();
  useRegisteredBindings(useMemo(() => documentKeyBindings(store.commands, store.host.platform), [store]));
}
