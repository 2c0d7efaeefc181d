import { createStore } from "../testing/store";
import { arrange, buildTree, idOf, selectionAndPath, type Arrangement } from "../testing/tree";
import type { Command } from "./command";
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

// A, B, C (C1 (C1a, C1b), C2), D, E
const tree = { A: {}, B: {}, C: { C1: { C1a: {}, C1b: {} }, C2: {} }, D: {}, E: {} };

const click = (name: string) => new SelectCommand(commandMap.SelectWithLeftClick, { itemId: idOf(name) });
const ctrlClick = (name: string) =>
  new AddToSelectionCommand(commandMap.AddToSelectionWithMouse, { itemId: idOf(name) });
const shiftClick = (name: string) =>
  new ExtendSelectionCommand(commandMap.ExtendSelectionWithMouse, { itemId: idOf(name) });
const up = () => new NavigateUpCommand(commandMap.NavigateUpWithKeyboard);
const down = () => new NavigateDownCommand(commandMap.NavigateDownWithKeyboard);
const left = () => new NavigateLeftCommand(commandMap.NavigateLeftWithKeyboard);
const right = () => new NavigateRightCommand(commandMap.NavigateRightWithKeyboard);
const shiftUp = () => new ExtendSelectionUpCommand(commandMap.ExtendSelectionUpWithKeyboard);
const shiftDown = () => new ExtendSelectionDownCommand(commandMap.ExtendSelectionDownWithKeyboard);
const selectAll = () => new SelectAllCommand(commandMap.SelectAllWithKeyboard);
const home = () => new SelectFirstCommand(commandMap.SelectFirstWithKeyboard);
const end = () => new SelectLastCommand(commandMap.SelectLastWithKeyboard);

/** One input and the selection and path after it. */
type Step = [input: Command, selection: string[], path: string[]];

describe("selection and navigation, input by input", () => {
  it.each<[string, Arrangement, Step[]]>([
    [
      "a shift-click below the anchor, then shift+up three times",
      {},
      [
        [click("C"), ["C"], ["C"]],
        [shiftClick("E"), ["C", "D", "E"], ["C"]],
        [shiftUp(), ["C", "D"], ["C"]],
        [shiftUp(), ["C"], ["C"]],
        [shiftUp(), ["C", "B"], ["C"]],
      ],
    ],
    [
      "a shift-click above the anchor, then shift+up and shift+down",
      {},
      [
        [click("C"), ["C"], ["C"]],
        [shiftClick("A"), ["C", "A", "B"], ["C"]],
        [shiftUp(), ["C", "A", "B"], ["C"]],
        [shiftDown(), ["C", "A"], ["C"]],
      ],
    ],
    [
      "shift+down grows and shrinks one row at a time and stops at the bottom",
      {},
      [
        [click("C"), ["C"], ["C"]],
        [shiftDown(), ["C", "D"], ["C"]],
        [shiftDown(), ["C", "D", "E"], ["C"]],
        [shiftDown(), ["C", "D", "E"], ["C"]],
        [shiftUp(), ["C", "D"], ["C"]],
      ],
    ],
    [
      "a shift-click on the anchor, in another column, or with nothing selected",
      {},
      [
        [shiftClick("B"), ["B"], ["B"]],
        [shiftClick("B"), ["B"], ["B"]],
        [click("C"), ["C"], ["C"]],
        [shiftClick("C1"), ["C"], ["C"]],
      ],
    ],
    [
      "arrows move from the anchor and collapse the range",
      {},
      [
        [click("C"), ["C"], ["C"]],
        [shiftClick("E"), ["C", "D", "E"], ["C"]],
        [down(), ["D"], ["D"]],
        [up(), ["C"], ["C"]],
        [shiftClick("A"), ["C", "A", "B"], ["C"]],
        [up(), ["B"], ["B"]],
      ],
    ],
    [
      "arrows at the top and bottom rows",
      {},
      [
        [click("A"), ["A"], ["A"]],
        [up(), ["A"], ["A"]],
        [click("E"), ["E"], ["E"]],
        [down(), ["E"], ["E"]],
      ],
    ],
    [
      "arrows right into folders and left out again",
      {},
      [
        [click("C"), ["C"], ["C"]],
        [right(), ["C1"], ["C", "C1"]],
        [right(), ["C1a"], ["C", "C1", "C1a"]],
        [right(), ["C1a"], ["C", "C1", "C1a"]],
        [down(), ["C1b"], ["C", "C1", "C1b"]],
        [left(), ["C1"], ["C", "C1"]],
        [left(), ["C"], ["C"]],
        [left(), ["C"], ["C"]],
      ],
    ],
    [
      "arrow left goes by the path, not the selection",
      { selection: ["A"], path: ["C", "C1"] },
      [[left(), ["C"], ["C"]]],
    ],
    ["arrow right on an item that is not open", { selection: ["C"], path: [] }, [[right(), ["C"], []]]],
    [
      "ctrl-clicks add siblings and never remove",
      {},
      [
        [ctrlClick("B"), ["B"], ["B"]],
        [ctrlClick("D"), ["B", "D"], ["B"]],
        [ctrlClick("B"), ["B", "D"], ["B"]],
        [ctrlClick("C1"), ["B", "D"], ["B"]],
        [click("D"), ["D"], ["D"]],
      ],
    ],
    [
      "select all keeps the selection first and appends the column top to bottom",
      {},
      [
        [click("D"), ["D"], ["D"]],
        [ctrlClick("B"), ["D", "B"], ["D"]],
        [selectAll(), ["D", "B", "A", "C", "E"], ["D"]],
      ],
    ],
    [
      "home and end select and open the column's ends",
      { selection: ["C1b", "C1a"], path: ["C", "C1"] },
      [
        [home(), ["C1a"], ["C", "C1", "C1a"]],
        [home(), ["C1a"], ["C", "C1", "C1a"]],
        [end(), ["C1b"], ["C", "C1", "C1b"]],
      ],
    ],
    [
      "keys on a selection whose column is not shown",
      { selection: ["C1"], path: [] },
      [
        [down(), ["C1"], []],
        [shiftDown(), ["C1"], []],
        [selectAll(), ["C1"], []],
        [home(), ["C1"], []],
        [end(), ["C1"], []],
      ],
    ],
  ])("%s", (_, start, steps) => {
    const store = createStore();
    buildTree(store, tree);
    arrange(store, start);
    const seen = steps.map(([input]) => {
      store.commands.executeCommand(input);
      return selectionAndPath(store);
    });
    expect(seen).toEqual(steps.map(([, selection, path]) => ({ selection, path })));
    expect(store.transactions.undoStack).toHaveLength(0);
  });
});
