// The trigger rows of the core mapped to the command each builds: the key bindings and the
// context menu read it. The documents add the rows of their own commands (the shell joins both).
import { CopyCommand, CutCommand, PasteCommand, type PasteParams } from "./clipboard";
import type { Command } from "./command";
import {
  CreateChildCommand,
  CreateItemCommand,
  type CreateChildParams,
  type CreateItemParams,
} from "./creation";
import { DeleteCommand } from "./deletion";
import { CancelDragCommand } from "./drag-drop";
import { DuplicateSelectionCommand } from "./duplication";
import { EnterEditCommand } from "./editing";
import { CreateFirstItemCommand, SelectRootRowCommand } from "./entry";
import { ToggleFinishedCommand } from "./finishing";
import { ToggleHelpCommand } from "./help";
import { RedoCommand, UndoCommand } from "./history";
import { OpenPrintDialogCommand, type OpenPrintDialogParams } from "./print";
import {
  MoveSelectionDownCommand,
  MoveSelectionFirstCommand,
  MoveSelectionLastCommand,
  MoveSelectionUpCommand,
} from "./reordering";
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
} from "./selection";
import { commandMap as rows, type TriggerName } from "./trigger-table";

/** Rows mapped to the fresh command they build, from the parameters the caller knows. */
export type TriggerActions = { readonly [Name in TriggerName]?: (params: never) => Command };

export const coreActions = {
  SelectAllWithKeyboard: () => new SelectAllCommand(rows.SelectAllWithKeyboard),
  UndoWithKeyboard: () => new UndoCommand(rows.UndoWithKeyboard),
  RedoWithKeyboard: () => new RedoCommand(rows.RedoWithKeyboard),
  SelectFirstWithKeyboard: () => new SelectFirstCommand(rows.SelectFirstWithKeyboard),
  SelectLastWithKeyboard: () => new SelectLastCommand(rows.SelectLastWithKeyboard),
  DeleteWithKeyboard: () => new DeleteCommand(rows.DeleteWithKeyboard),
  ToggleFinishedWithKeyboard: () => new ToggleFinishedCommand(rows.ToggleFinishedWithKeyboard),
  NavigateDownWithKeyboard: () => new NavigateDownCommand(rows.NavigateDownWithKeyboard),
  NavigateUpWithKeyboard: () => new NavigateUpCommand(rows.NavigateUpWithKeyboard),
  NavigateRightWithKeyboard: () => new NavigateRightCommand(rows.NavigateRightWithKeyboard),
  NavigateLeftWithKeyboard: () => new NavigateLeftCommand(rows.NavigateLeftWithKeyboard),
  ExtendSelectionDownWithKeyboard: () => new ExtendSelectionDownCommand(rows.ExtendSelectionDownWithKeyboard),
  ExtendSelectionUpWithKeyboard: () => new ExtendSelectionUpCommand(rows.ExtendSelectionUpWithKeyboard),
  CancelDragWithEsc: () => new CancelDragCommand(rows.CancelDragWithEsc),
  MoveSelectionUpWithKeyboard: () => new MoveSelectionUpCommand(rows.MoveSelectionUpWithKeyboard),
  MoveSelectionDownWithKeyboard: () => new MoveSelectionDownCommand(rows.MoveSelectionDownWithKeyboard),
  MoveSelectionFirstWithKeyboard: () => new MoveSelectionFirstCommand(rows.MoveSelectionFirstWithKeyboard),
  MoveSelectionLastWithKeyboard: () => new MoveSelectionLastCommand(rows.MoveSelectionLastWithKeyboard),
  CreateItemWithKeyboard: () => new CreateItemCommand(rows.CreateItemWithKeyboard, {}),
  CreateChildWithKeyboard: () => new CreateChildCommand(rows.CreateChildWithKeyboard, {}),
  DuplicateSelectionWithKeyboard: () => new DuplicateSelectionCommand(rows.DuplicateSelectionWithKeyboard),
  OpenPrintDialogWithKeyboard: (params: OpenPrintDialogParams = {}) =>
    new OpenPrintDialogCommand(rows.OpenPrintDialogWithKeyboard, params),
  ToggleHelpWithKeyboard: () => new ToggleHelpCommand(rows.ToggleHelpWithKeyboard),
  SelectFirstRowWithKeyboard: () =>
    new SelectRootRowCommand(rows.SelectFirstRowWithKeyboard, { edge: "first" }),
  SelectFirstRowWithHome: () => new SelectRootRowCommand(rows.SelectFirstRowWithHome, { edge: "first" }),
  SelectLastRowWithKeyboard: () => new SelectRootRowCommand(rows.SelectLastRowWithKeyboard, { edge: "last" }),
  SelectLastRowWithEnd: () => new SelectRootRowCommand(rows.SelectLastRowWithEnd, { edge: "last" }),
  CreateFirstItemWithKeyboard: () => new CreateFirstItemCommand(rows.CreateFirstItemWithKeyboard),
  CreateFirstItemWithEnter: () => new CreateFirstItemCommand(rows.CreateFirstItemWithEnter),
  EnterEditWithKeyboard: () =>
    new EnterEditCommand(rows.EnterEditWithKeyboard, { trigger: "ENTER_SELECTED_ITEM" }),
  // F2 builds the same command as Enter, under Enter's row.
  EnterEditWithKeyboardAlt: () =>
    new EnterEditCommand(rows.EnterEditWithKeyboard, { trigger: "ENTER_SELECTED_ITEM" }),
  CopyWithKeyboard: () => new CopyCommand(rows.CopyWithKeyboard),
  PasteWithKeyboard: () => new PasteCommand(rows.PasteWithKeyboard, {}),
  CutWithKeyboard: () => new CutCommand(rows.CutWithKeyboard),
  EnterEditWithMouse: ({ itemId }: { readonly itemId: string }) =>
    new EnterEditCommand(rows.EnterEditWithMouse, { trigger: "ENTER_SELECTED_ITEM", itemId }),
  CreateItemWithMenu: (params: CreateItemParams) => new CreateItemCommand(rows.CreateItemWithMenu, params),
  CreateItemWithColumnMenu: (params: CreateChildParams) =>
    new CreateChildCommand(rows.CreateItemWithColumnMenu, params),
  CopyWithMouse: () => new CopyCommand(rows.CopyWithMouse),
  CutWithMouse: () => new CutCommand(rows.CutWithMouse),
  PasteWithMouse: (params?: PasteParams) => new PasteCommand(rows.PasteWithMouse, params),
  DuplicateSelectionWithMouse: () => new DuplicateSelectionCommand(rows.DuplicateSelectionWithMouse),
} as const satisfies TriggerActions;
