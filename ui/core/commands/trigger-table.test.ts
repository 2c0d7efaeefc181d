import { commandMap, triggerRows, type Trigger } from "./trigger-table";

type Expected = [number, string, Trigger["type"], string | null, string | null, Trigger["context"], boolean];

// Row number, name, type, Windows keys or modifier, macOS keys or modifier, context, listed in help.
// prettier-ignore
const table: Expected[] = [
  [1, "EnterEditWithKeyboard", "Keyboard", "enter", "enter", "selection", true],
  [2, "EnterEditWithKeyboardAlt", "Keyboard", "f2", "f2", "selection", false],
  [3, "EnterEditWithMouse", "Mouse", "", "", "selection", false],
  [4, "CreateItemWithKeyboard", "Keyboard", "insert", "insert", "selection", true],
  [5, "CreateChildWithKeyboard", "Keyboard", "ctrl+enter", "meta+enter", "selection", true],
  [6, "SelectWithLeftClick", "Mouse", "", "", "selection", false],
  [7, "AddToSelectionWithMouse", "Mouse", "ctrl", "meta", "selection", false],
  [8, "ExtendSelectionWithMouse", "Mouse", "shift", "shift", "selection", false],
  [9, "ToggleHelpWithKeyboard", "Keyboard", "f1", "f1", "none", true],
  [10, "SelectAllWithKeyboard", "Keyboard", "ctrl+a", "meta+a", "selection", true],
  [11, "DeleteWithKeyboard", "Keyboard", "delete", "delete", "selection", true],
  [12, "CopyWithKeyboard", "Keyboard", "ctrl+c", "meta+c", "selection", true],
  [13, "CopyWithMouse", "Mouse", "", "", "selection", false],
  [14, "CutWithKeyboard", "Keyboard", "ctrl+x", "meta+x", "selection", true],
  [15, "CutWithMouse", "Mouse", "", "", "selection", false],
  [16, "PasteWithKeyboard", "Keyboard", "ctrl+v", "meta+v", "selection", true],
  [17, "PasteWithMouse", "Mouse", "", "", "selection", false],
  [18, "ToggleFinishedWithKeyboard", "Keyboard", "space", "space", "selection", true],
  [19, "DuplicateSelectionWithKeyboard", "Keyboard", "ctrl+d", "meta+d", "selection", true],
  [20, "DuplicateSelectionWithMouse", "Mouse", "", "", "selection", false],
  [21, "NavigateUpWithKeyboard", "Keyboard", "arrowup", "arrowup", "selection", true],
  [22, "NavigateDownWithKeyboard", "Keyboard", "arrowdown", "arrowdown", "selection", true],
  [23, "NavigateLeftWithKeyboard", "Keyboard", "arrowleft", "arrowleft", "selection", true],
  [24, "NavigateRightWithKeyboard", "Keyboard", "arrowright", "arrowright", "selection", true],
  [25, "ExtendSelectionUpWithKeyboard", "Keyboard", "shift+arrowup", "shift+arrowup", "selection", true],
  [26, "ExtendSelectionDownWithKeyboard", "Keyboard", "shift+arrowdown", "shift+arrowdown", "selection", true],
  [27, "SelectFirstWithKeyboard", "Keyboard", "home", "home", "selection", true],
  [28, "SelectLastWithKeyboard", "Keyboard", "end", "end", "selection", true],
  [29, "MoveSelectionUpWithKeyboard", "Keyboard", "ctrl+arrowup", "meta+arrowup", "selection", true],
  [30, "MoveSelectionDownWithKeyboard", "Keyboard", "ctrl+arrowdown", "meta+arrowdown", "selection", true],
  [31, "MoveSelectionFirstWithKeyboard", "Keyboard", "ctrl+home", "meta+home", "selection", true],
  [32, "MoveSelectionLastWithKeyboard", "Keyboard", "ctrl+end", "meta+end", "selection", true],
  [33, "UndoWithKeyboard", "Keyboard", "ctrl+z", "meta+z", "selection", true],
  [34, "RedoWithKeyboard", "Keyboard", "ctrl+y", "meta+shift+z", "selection", true],
  [35, "MoveSelectionWithDrag", "Mouse", "", "", "drag", true],
  [36, "DuplicateSelectionWithDrag", "Mouse", "ctrl", "meta", "drag", true],
  [37, "CancelDragWithEsc", "Keyboard", "esc", "esc", "drag", true],
  [38, "CancelDragWithMouseUp", "Mouse", "", "", "drag", false],
  [39, "ChangeTextWithKeyboard", "Keyboard", "any", "any", "edition", true],
  [40, "CreateItemFromEditWithKeyboard", "Keyboard", "enter", "enter", "edition", true],
  [41, "CreateChildFromEditWithKeyboard", "Keyboard", "ctrl+enter", "meta+enter", "edition", true],
  [42, "ExitEditWithKeyboard", "Keyboard", "esc", "esc", "edition", true],
  [43, "ExitEditWithMouse", "Mouse", "", "", "edition", false],
  [44, "ChangeEditCaretUpWithKeyboard", "Keyboard", "arrowup", "arrowup", "edition", false],
  [45, "ChangeEditCaretDownWithKeyboard", "Keyboard", "arrowdown", "arrowdown", "edition", false],
  [46, "ChangeEditCaretWithMouse", "Mouse", "", "", "edition", false],
  [47, "OpenFilesDialogWithMouse", "Mouse", "", "", "selection", false],
  [48, "OpenPrintDialogWithKeyboard", "Keyboard", "ctrl+p", "meta+p", "selection", true],
  [49, "OpenPrintDialogWithMouse", "Mouse", "", "", "selection", false],
  [50, "CreateItemWithMenu", "Mouse", "", "", "selection", false],
  [51, "CreateItemWithColumnMenu", "Mouse", "", "", "selection", false],
  [52, "ChangeFinishedWithMouse", "Mouse", "", "", "selection", false],
  [53, "CloseCurrentFileWithMouse", "Mouse", "", "", "selection", false],
  [54, "CloseCurrentFileWithKeyboard", "Keyboard", "ctrl+w", "meta+w", "selection", false],
  [55, "NewFileWithMouse", "Mouse", "", "", "selection", false],
  [56, "NewFileWithKeyboard", "Keyboard", "ctrl+n", "meta+n", "selection", true],
  [57, "OpenFileWithMouse", "Mouse", "", "", "selection", false],
  [58, "OpenFileWithKeyboard", "Keyboard", "ctrl+o", "meta+o", "selection", true],
  [59, "OpenRecentFileWithMouse", "Mouse", "", "", "selection", false],
  [60, "OpenRecentFileWithCli", "Mouse", "", "", "selection", false],
  [61, "SaveFileWithTransaction", "Automatic", null, null, "none", false],
  [62, "applyInverse", "Automatic", null, null, "none", false],
  [63, "replacePool", "Automatic", null, null, "none", false],
  [64, "clearPool", "Automatic", null, null, "none", false],
];

const rows = Object.values(commandMap) as Trigger[];
const common = ["context", "description", "showInContextualHelp", "showInDocumentation", "category"];

function overlay(context: string) {
  const listed = rows.filter((row) => row.context === context && row.showInContextualHelp);
  return { listed: listed.map((row) => row.name), drawn: listed.filter((row) => row.type === "Keyboard") };
}

describe("the trigger table", () => {
  it.each(table)("row %i: %s", (number, name, type, win, mac, context, help) => {
    const row = commandMap[name as keyof typeof commandMap] as Trigger;
    expect(rows.indexOf(row)).toBe(number - 1);
    expect([row.name, row.type, row.context, row.showInContextualHelp]).toEqual([name, type, context, help]);
    expect(row.showInDocumentation).toBe(number < 59);
    if (row.type === "Keyboard") {
      expect(Object.keys(row)).toEqual(["name", "type", "winKeys", "macKeys", ...common]);
      expect([row.winKeys, row.macKeys]).toEqual([win, mac]);
    } else if (row.type === "Mouse") {
      expect(Object.keys(row)).toEqual([
        "name",
        "type",
        "mouseButton",
        "winModifier",
        "macModifier",
        ...common,
      ]);
      expect([row.mouseButton, row.winModifier, row.macModifier]).toEqual(["primary", win, mac]);
    } else {
      expect(Object.keys(row)).toEqual(["name", "type", ...common]);
    }
  });

  it("holds 64 distinct rows, listed in table order", () => {
    expect(rows).toHaveLength(64);
    expect(new Set(rows.map((row) => row.name)).size).toBe(64);
    expect(rows).toEqual([...triggerRows]);
    expect(Object.isFrozen(commandMap) && rows.every(Object.isFrozen)).toBe(true);
  });

  it.each([
    ["type", { Keyboard: 37, Mouse: 23, Automatic: 4 }],
    ["context", { selection: 47, edition: 8, drag: 4, none: 5 }],
  ] as const)("counts rows per %s", (field, counts) => {
    const found: Record<string, number> = {};
    for (const row of rows) found[row[field]] = (found[row[field]] ?? 0) + 1;
    expect(found).toEqual(counts);
  });

  it("differs between the platforms only by ctrl against meta, but for redo", () => {
    const keyboard = rows.filter((row) => row.type === "Keyboard");
    const different = keyboard.filter((row) => row.winKeys.replace(/\bctrl\b/, "meta") !== row.macKeys);
    expect(different.map((row) => [row.name, row.winKeys, row.macKeys])).toEqual([
      ["RedoWithKeyboard", "ctrl+y", "meta+shift+z"],
    ]);
  });

  it("keeps no two keyboard rows of one context on the same keys", () => {
    const seen = new Set<string>();
    for (const row of rows) {
      if (row.type !== "Keyboard" || row.winKeys === "any") continue;
      const key = row.context + " " + row.winKeys;
      expect(seen.has(key)).toBe(false);
      seen.add(key);
    }
  });

  it.each([
    ["none", ["ToggleHelpWithKeyboard"], 1],
    [
      "edition",
      [
        "ChangeTextWithKeyboard",
        "CreateItemFromEditWithKeyboard",
        "CreateChildFromEditWithKeyboard",
        "ExitEditWithKeyboard",
      ],
      4,
    ],
    ["drag", ["MoveSelectionWithDrag", "DuplicateSelectionWithDrag", "CancelDragWithEsc"], 1],
    ["dialog", [], 0],
    ["contextmenu", [], 0],
  ])("lists the %s page of the shortcuts overlay", (context, listed, drawn) => {
    expect(overlay(context).listed).toEqual(listed);
    expect(overlay(context).drawn).toHaveLength(drawn);
  });

  it("draws 27 keyboard rows on the selection page, from entering edit mode to opening a file", () => {
    const { listed, drawn } = overlay("selection");
    expect(drawn).toHaveLength(27);
    expect(listed.length).toBe(27);
    expect([drawn[0].name, drawn[26].name]).toEqual(["EnterEditWithKeyboard", "OpenFileWithKeyboard"]);
  });

  it.each([
    ["applyInverse", "Rollback a transaction", "system"],
    ["replacePool", "replacePool", "system"],
    ["clearPool", "clearPool", "system"],
    [
      "SaveFileWithTransaction",
      "Save the current file automatically when a transaction is committed.",
      "file_management",
    ],
    ["CreateItemWithMenu", "Create a new item using side menu.", "creation"],
    ["CreateItemWithColumnMenu", "Create a new item using side menu.", "creation"],
    ["CancelDragWithEsc", "Cancel the drag action.", "drag_drop"],
    ["OpenRecentFileWithCli", "Open a recent file from the cli.", "file_management"],
  ] as const)("describes %s exactly", (name, description, category) => {
    expect([commandMap[name].description, commandMap[name].category]).toEqual([description, category]);
  });
});
