// The trigger table: every key, mouse gesture and internal event that starts an action,
// with what the rest of the interface needs to know about it. A constant, in table order.

/** The interaction context whose page of the shortcuts overlay lists a row. */
export type TriggerContext = "selection" | "edition" | "drag" | "none";

export type TriggerCategory =
  | "editing"
  | "creation"
  | "selection"
  | "help"
  | "clipboard"
  | "status"
  | "move"
  | "drag_drop"
  | "file_management"
  | "system";

interface TriggerCommon {
  readonly context: TriggerContext;
  readonly description: string;
  readonly showInContextualHelp: boolean;
  readonly showInDocumentation: boolean;
  readonly category: TriggerCategory;
}

export interface KeyboardTrigger<N extends string = string> extends TriggerCommon {
  readonly name: N;
  readonly type: "Keyboard";
  /** Hotkey string on Windows (and every platform but macOS). */
  readonly winKeys: string;
  readonly macKeys: string;
}

export interface MouseTrigger<N extends string = string> extends TriggerCommon {
  readonly name: N;
  readonly type: "Mouse";
  readonly mouseButton: "primary";
  /** Modifier held with the button; the empty text for none. */
  readonly winModifier: "" | "ctrl" | "shift";
  readonly macModifier: "" | "meta" | "shift";
}

export interface AutomaticTrigger<N extends string = string> extends TriggerCommon {
  readonly name: N;
  readonly type: "Automatic";
}

export type Trigger = KeyboardTrigger | MouseTrigger | AutomaticTrigger;

function keyboard<N extends string>(
  name: N,
  winKeys: string,
  macKeys: string,
  context: TriggerContext,
  showInContextualHelp: boolean,
  category: TriggerCategory,
  description: string,
): KeyboardTrigger<N> {
  const type = "Keyboard";
  const showInDocumentation = true;
  return Object.freeze({
    name,
    type,
    winKeys,
    macKeys,
    context,
    description,
    showInContextualHelp,
    showInDocumentation,
    category,
  });
}

function mouse<N extends string>(
  name: N,
  winModifier: MouseTrigger["winModifier"],
  macModifier: MouseTrigger["macModifier"],
  context: TriggerContext,
  showInContextualHelp: boolean,
  category: TriggerCategory,
  description: string,
  showInDocumentation = true,
): MouseTrigger<N> {
  const type = "Mouse";
  const mouseButton = "primary";
  return Object.freeze({
    name,
    type,
    mouseButton,
    winModifier,
    macModifier,
    context,
    description,
    showInContextualHelp,
    showInDocumentation,
    category,
  });
}

function automatic<N extends string>(
  name: N,
  context: TriggerContext,
  showInContextualHelp: boolean,
  category: TriggerCategory,
  description: string,
): AutomaticTrigger<N> {
  const type = "Automatic";
  const showInDocumentation = false;
  return Object.freeze({
    name,
    type,
    context,
    description,
    showInContextualHelp,
    showInDocumentation,
    category,
  });
}

/** Every row, in table order (the order the shortcuts overlay lists them in). */
// prettier-ignore
export const triggerRows = [
  keyboard("EnterEditWithKeyboard", "enter", "enter", "selection", true, "editing", "Enter edit mode."),
  keyboard("EnterEditWithKeyboardAlt", "f2", "f2", "selection", false, "editing", "Enter edit mode."),
  mouse("EnterEditWithMouse", "", "", "selection", false, "editing", "Enter edit mode by double clicking an item."),
  keyboard("CreateItemWithKeyboard", "insert", "insert", "selection", true, "creation", "Create a new item."),
  keyboard("CreateChildWithKeyboard", "ctrl+enter", "meta+enter", "selection", true, "creation", "Create a child item in selection mode."),
  mouse("SelectWithLeftClick", "", "", "selection", false, "selection", "Select an item with a left click."),
  mouse("AddToSelectionWithMouse", "ctrl", "meta", "selection", false, "selection", "Add an item to the selection."),
  mouse("ExtendSelectionWithMouse", "shift", "shift", "selection", false, "selection", "Extend the selection to include an item."),
  keyboard("ToggleHelpWithKeyboard", "f1", "f1", "none", true, "help", "Toggle help display."),
  keyboard("SelectFirstRowWithKeyboard", "arrowdown", "arrowdown", "none", true, "selection", "Select the first item."),
  keyboard("SelectFirstRowWithHome", "home", "home", "none", true, "selection", "Select the first item."),
  keyboard("SelectLastRowWithKeyboard", "arrowup", "arrowup", "none", true, "selection", "Select the last item."),
  keyboard("SelectLastRowWithEnd", "end", "end", "none", true, "selection", "Select the last item."),
  keyboard("CreateFirstItemWithKeyboard", "insert", "insert", "none", true, "creation", "Create the first item of an empty list."),
  keyboard("CreateFirstItemWithEnter", "enter", "enter", "none", true, "creation", "Create the first item of an empty list."),
  keyboard("SelectAllWithKeyboard", "ctrl+a", "meta+a", "selection", true, "selection", "Select all items in a column."),
  keyboard("DeleteWithKeyboard", "delete", "delete", "selection", true, "clipboard", "Delete the selected item(s)."),
  keyboard("CopyWithKeyboard", "ctrl+c", "meta+c", "selection", true, "clipboard", "Copy the selected item(s)."),
  mouse("CopyWithMouse", "", "", "selection", false, "clipboard", "Copy the selected item(s) using the context menu."),
  keyboard("CutWithKeyboard", "ctrl+x", "meta+x", "selection", true, "clipboard", "Cut the selected item(s)."),
  mouse("CutWithMouse", "", "", "selection", false, "clipboard", "Cut the selected item(s) using the context menu."),
  keyboard("PasteWithKeyboard", "ctrl+v", "meta+v", "selection", true, "clipboard", "Paste items."),
  mouse("PasteWithMouse", "", "", "selection", false, "clipboard", "Paste items using the context menu."),
  keyboard("ToggleFinishedWithKeyboard", "space", "space", "selection", true, "status", "Toggle the finished status."),
  keyboard("DuplicateSelectionWithKeyboard", "ctrl+d", "meta+d", "selection", true, "clipboard", "Duplicate the selection."),
  mouse("DuplicateSelectionWithMouse", "", "", "selection", false, "clipboard", "Duplicate the selected item(s) using the context menu."),
  keyboard("NavigateUpWithKeyboard", "arrowup", "arrowup", "selection", true, "selection", "Select the item above."),
  keyboard("NavigateDownWithKeyboard", "arrowdown", "arrowdown", "selection", true, "selection", "Select the item below."),
  keyboard("NavigateLeftWithKeyboard", "arrowleft", "arrowleft", "selection", true, "selection", "Select the item to the left."),
  keyboard("NavigateRightWithKeyboard", "arrowright", "arrowright", "selection", true, "selection", "Select the item to the right."),
  keyboard("ExtendSelectionUpWithKeyboard", "shift+arrowup", "shift+arrowup", "selection", true, "selection", "Extend the selection upward."),
  keyboard("ExtendSelectionDownWithKeyboard", "shift+arrowdown", "shift+arrowdown", "selection", true, "selection", "Extend the selection downward."),
  keyboard("SelectFirstWithKeyboard", "home", "home", "selection", true, "selection", "Select the first item in the list."),
  keyboard("SelectLastWithKeyboard", "end", "end", "selection", true, "selection", "Select the last item in the list."),
  keyboard("MoveSelectionUpWithKeyboard", "ctrl+arrowup", "meta+arrowup", "selection", true, "move", "Move the selection up."),
  keyboard("MoveSelectionDownWithKeyboard", "ctrl+arrowdown", "meta+arrowdown", "selection", true, "move", "Move the selection down."),
  keyboard("MoveSelectionFirstWithKeyboard", "ctrl+home", "meta+home", "selection", true, "move", "Move the selection to the top of the list."),
  keyboard("MoveSelectionLastWithKeyboard", "ctrl+end", "meta+end", "selection", true, "move", "Move the selection to the bottom of the list."),
  keyboard("UndoWithKeyboard", "ctrl+z", "meta+z", "selection", true, "clipboard", "Undo the last action."),
  keyboard("RedoWithKeyboard", "ctrl+y", "meta+shift+z", "selection", true, "clipboard", "Redo the last undone action."),
  mouse("MoveSelectionWithDrag", "", "", "drag", true, "selection", "Move the selection by dragging."),
  mouse("DuplicateSelectionWithDrag", "ctrl", "meta", "drag", true, "clipboard", "Duplicate the selection by dragging."),
  keyboard("CancelDragWithEsc", "esc", "esc", "drag", true, "drag_drop", "Cancel the drag action."),
  mouse("CancelDragWithMouseUp", "", "", "drag", false, "drag_drop", "Cancel the drag action using mouse up."),
  keyboard("ChangeTextWithKeyboard", "any", "any", "edition", true, "editing", "Change the text of an item."),
  keyboard("CreateItemFromEditWithKeyboard", "enter", "enter", "edition", true, "editing", "Create a new item while in edit mode."),
  keyboard("CreateChildFromEditWithKeyboard", "ctrl+enter", "meta+enter", "edition", true, "editing", "Create a child item in edit mode."),
  keyboard("ExitEditWithKeyboard", "esc", "esc", "edition", true, "editing", "Exit edit mode."),
  mouse("ExitEditWithMouse", "", "", "edition", false, "editing", "Exit edit mode by clicking outside the item."),
  keyboard("ChangeEditCaretUpWithKeyboard", "arrowup", "arrowup", "edition", false, "editing", "Move the caret up in edit mode."),
  keyboard("ChangeEditCaretDownWithKeyboard", "arrowdown", "arrowdown", "edition", false, "editing", "Move the caret down in edit mode."),
  mouse("ChangeEditCaretWithMouse", "", "", "edition", false, "editing", "Move the caret in another element in edit mode."),
  mouse("OpenFilesDialogWithMouse", "", "", "selection", false, "file_management", "Open the files dialog."),
  keyboard("OpenPrintDialogWithKeyboard", "ctrl+p", "meta+p", "selection", true, "file_management", "Open the print dialog."),
  mouse("OpenPrintDialogWithMouse", "", "", "selection", false, "file_management", "Open the print dialog using the context menu or column menu."),
  mouse("CreateItemWithMenu", "", "", "selection", false, "creation", "Create a new item using side menu."),
  mouse("CreateItemWithColumnMenu", "", "", "selection", false, "creation", "Create a new item using side menu."),
  mouse("ChangeFinishedWithMouse", "", "", "selection", false, "status", "Change the finished status using the mouse."),
  mouse("CloseCurrentFileWithMouse", "", "", "selection", false, "file_management", "Close the current file using the menu."),
  keyboard("CloseCurrentFileWithKeyboard", "ctrl+w", "meta+w", "selection", false, "file_management", "Close the current file."),
  mouse("NewFileWithMouse", "", "", "selection", false, "file_management", "Create a new file using the menu."),
  keyboard("NewFileWithKeyboard", "ctrl+n", "meta+n", "selection", true, "file_management", "Create a new file."),
  mouse("OpenFileWithMouse", "", "", "selection", false, "file_management", "Open a file using the menu."),
  keyboard("OpenFileWithKeyboard", "ctrl+o", "meta+o", "selection", true, "file_management", "Open a file."),
  mouse("KeepOwnVersionWithMouse", "", "", "selection", false, "file_management", "Keep this window's version of a file that another program changed."),
  mouse("OpenRecentFileWithMouse", "", "", "selection", false, "file_management", "Open a recent file from the menu.", false),
  mouse("OpenRecentFileWithCli", "", "", "selection", false, "file_management", "Open a recent file from the cli.", false),
  automatic("SaveFileWithTransaction", "none", false, "file_management", "Save the current file automatically when a transaction is committed."),
  automatic("applyInverse", "none", false, "system", "Rollback a transaction"),
  automatic("replacePool", "none", false, "system", "replacePool"),
  automatic("clearPool", "none", false, "system", "clearPool"),
] as const;

type TriggerRow = (typeof triggerRows)[number];

export type TriggerName = TriggerRow["name"];

export type CommandMap = { readonly [Row in TriggerRow as Row["name"]]: Row };

/** The rows by name; iterating it follows table order. */
export const commandMap: CommandMap = Object.freeze(
  Object.fromEntries(triggerRows.map((row) => [row.name, row])),
) as CommandMap;
