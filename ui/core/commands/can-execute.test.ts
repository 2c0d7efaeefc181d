import { createStore } from "../testing/store";
import { buildTree, enterContext, idOf } from "../testing/tree";
import type { InteractionContext } from "../state/interaction-state";
import type { Command } from "./command";
import { CreateChildCommand, CreateItemCommand } from "./creation";
import { DeleteCommand } from "./deletion";
import { DuplicateSelectionCommand } from "./duplication";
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

type Situation = InteractionContext | "no document";
const situations: Situation[] = [
  "none",
  "selection",
  "edition",
  "drag",
  "contextmenu",
  "dialog",
  "no document",
];

const item = { itemId: idOf("A") };
const mouse: Situation[] = ["none", "selection"];
const keys: Situation[] = ["selection"];
const moves: Situation[] = ["selection", "contextmenu"];

describe("which contexts each command runs in", () => {
  it.each<[string, () => Command, Situation[]]>([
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
      () => new CreateChildCommand(commandMap.CreateChildWithKeyboard, {}),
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
      "ToggleHelpCommand",
      () => new ToggleHelpCommand(commandMap.ToggleHelpWithKeyboard),
      ["none", "selection", "edition", "drag", "contextmenu", "dialog"],
    ],
  ])("%s runs in %j", (_, build, allowed) => {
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
