import { createStore } from "../testing/store";
import { buildTree, enterContext, idOf, situations, type Situation } from "../testing/tree";
import { CopyCommand, CutCommand, PasteCommand } from "./clipboard";
import type { Command } from "./command";
import { CreateChildCommand, CreateItemCommand } from "./creation";
import { DeleteCommand } from "./deletion";
import { DuplicateSelectionCommand } from "./duplication";
import {
  ChangeEditCaretCommand,
  ChangeEditCaretDownCommand,
  ChangeEditCaretUpCommand,
  ChangeTextCommand,
  EnterEditCommand,
  ExitEditCommand,
} from "./editing";
import { ChangeFinishedCommand, ToggleFinishedCommand } from "./finishing";
import { ToggleHelpCommand } from "./help";
import { OpenPrintDialogCommand } from "./print";
import {
  MoveSelectionDownCommand,
  MoveSelectionFirstCommand,
  MoveSelectionLastCommand,
  MoveSelectionUpCommand,
} from "./reordering";
import {
  AddToSelectionCommand,
  ExtendSelectionCommand,
  ExtendSelectionDownCommand,
  ExtendSelectionUpCommand,
  NavigateDownCommand,
  NavigateLeftCommand,
  NavigateRightCommand,
  NavigateUpCommand,
  SelectAllCommand,
  SelectCommand,
  SelectFirstCommand,
  SelectLastCommand,
} from "./selection";
import { commandMap } from "./trigger-table";

const item = { itemId: idOf("A") };
const mouse: Situation[] = ["none", "selection"];
const keys: Situation[] = ["selection"];
const moves: Situation[] = ["selection", "contextmenu"];
const editing: Situation[] = ["edition"];
const caret = { itemId: idOf("A"), caretPosition: 0 };

type ContextCase = readonly [name: string, build: () => Command, allowed: readonly Situation[]];
// The allowed contexts second, so that the title prints them.
const allowedSecond = (cases: readonly ContextCase[]) =>
  cases.map(([name, build, allowed]) => [name, allowed, build] as const);

describe("which contexts each command runs in", () => {
  it.each(
    allowedSecond([
      ["SelectCommand", () => new SelectCommand(commandMap.SelectWithLeftClick, item), mouse],
      [
        "AddToSelectionCommand",
        () => new AddToSelectionCommand(commandMap.AddToSelectionWithMouse, item),
        mouse,
      ],
      [
        "ExtendSelectionCommand",
        () => new ExtendSelectionCommand(commandMap.ExtendSelectionWithMouse, item),
        mouse,
      ],
      [
        "ExtendSelectionUpCommand",
        () => new ExtendSelectionUpCommand(commandMap.ExtendSelectionUpWithKeyboard),
        keys,
      ],
      [
        "ExtendSelectionDownCommand",
        () => new ExtendSelectionDownCommand(commandMap.ExtendSelectionDownWithKeyboard),
        keys,
      ],
      ["NavigateUpCommand", () => new NavigateUpCommand(commandMap.NavigateUpWithKeyboard), keys],
      ["NavigateDownCommand", () => new NavigateDownCommand(commandMap.NavigateDownWithKeyboard), keys],
      ["NavigateLeftCommand", () => new NavigateLeftCommand(commandMap.NavigateLeftWithKeyboard), keys],
      ["NavigateRightCommand", () => new NavigateRightCommand(commandMap.NavigateRightWithKeyboard), keys],
      ["SelectAllCommand", () => new SelectAllCommand(commandMap.SelectAllWithKeyboard), keys],
      ["SelectFirstCommand", () => new SelectFirstCommand(commandMap.SelectFirstWithKeyboard), keys],
      ["SelectLastCommand", () => new SelectLastCommand(commandMap.SelectLastWithKeyboard), keys],
      [
        "CreateChildCommand",
        () => new CreateChildCommand(commandMap.CreateItemWithColumnMenu, { parentId: "root" }),
        ["none", "selection", "edition", "contextmenu"],
      ],
      [
        "CreateItemCommand",
        () => new CreateItemCommand(commandMap.CreateItemWithKeyboard, {}),
        ["selection", "edition", "contextmenu"],
      ],
      [
        "ChangeFinishedCommand",
        () => new ChangeFinishedCommand(commandMap.ChangeFinishedWithMouse, { ...item, value: true }),
        ["none", "selection", "edition"],
      ],
      ["ToggleFinishedCommand", () => new ToggleFinishedCommand(commandMap.ToggleFinishedWithKeyboard), keys],
      ["DeleteCommand", () => new DeleteCommand(commandMap.DeleteWithKeyboard), moves],
      [
        "MoveSelectionUpCommand",
        () => new MoveSelectionUpCommand(commandMap.MoveSelectionUpWithKeyboard),
        moves,
      ],
      [
        "MoveSelectionDownCommand",
        () => new MoveSelectionDownCommand(commandMap.MoveSelectionDownWithKeyboard),
        moves,
      ],
      [
        "MoveSelectionFirstCommand",
        () => new MoveSelectionFirstCommand(commandMap.MoveSelectionFirstWithKeyboard),
        moves,
      ],
      [
        "MoveSelectionLastCommand",
        () => new MoveSelectionLastCommand(commandMap.MoveSelectionLastWithKeyboard),
        moves,
      ],
      [
        "DuplicateSelectionCommand",
        () => new DuplicateSelectionCommand(commandMap.DuplicateSelectionWithKeyboard),
        ["selection", "edition", "contextmenu"],
      ],
      [
        "OpenPrintDialogCommand",
        () => new OpenPrintDialogCommand(commandMap.OpenPrintDialogWithKeyboard, {}),
        ["none", "selection", "contextmenu"],
      ],
      [
        "EnterEditCommand",
        () => new EnterEditCommand(commandMap.EnterEditWithKeyboard, { trigger: "ENTER_SELECTED_ITEM" }),
        ["none", "selection", "contextmenu"],
      ],
      ["ExitEditCommand", () => new ExitEditCommand(commandMap.ExitEditWithKeyboard), editing],
      [
        "ChangeTextCommand",
        () => new ChangeTextCommand(commandMap.ChangeTextWithKeyboard, { ...item, value: "x" }),
        editing,
      ],
      [
        "ChangeEditCaretUpCommand",
        () => new ChangeEditCaretUpCommand(commandMap.ChangeEditCaretUpWithKeyboard, caret),
        editing,
      ],
      [
        "ChangeEditCaretDownCommand",
        () => new ChangeEditCaretDownCommand(commandMap.ChangeEditCaretDownWithKeyboard, caret),
        editing,
      ],
      [
        "ChangeEditCaretCommand",
        () => new ChangeEditCaretCommand(commandMap.ChangeEditCaretWithMouse, item),
        editing,
      ],
      ["CopyCommand", () => new CopyCommand(commandMap.CopyWithKeyboard), moves],
      ["CutCommand", () => new CutCommand(commandMap.CutWithKeyboard), moves],
      [
        "PasteCommand",
        () => new PasteCommand(commandMap.PasteWithKeyboard, {}),
        ["selection", "edition", "contextmenu"],
      ],
      [
        "PasteCommand into a named column",
        () => new PasteCommand(commandMap.PasteWithMouse, { columnId: "root" }),
        situations,
      ],
      [
        "ToggleHelpCommand",
        () => new ToggleHelpCommand(commandMap.ToggleHelpWithKeyboard),
        ["none", "selection", "edition", "drag", "contextmenu", "dialog"],
      ],
    ]),
  )("%s runs in %j", (_, allowed, build) => {
    const answers = situations.map((situation) => {
      const store = createStore();
      buildTree(store, { A: {} });
      enterContext(store, situation, "A");
      return [situation, build().canExecute(store)];
    });
    expect(Object.fromEntries(answers)).toEqual(
      Object.fromEntries(situations.map((situation) => [situation, allowed.includes(situation)])),
    );
  });
});
