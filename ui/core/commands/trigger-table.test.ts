import { commandMap, triggerRows, type Trigger } from "./trigger-table";

const rows = Object.values(commandMap) as Trigger[];
const common = ["context", "description", "showInContextualHelp", "showInDocumentation", "category"];

function overlay(context: string) {
  const listed = rows.filter((row) => row.context === context && row.showInContextualHelp);
  return { listed: listed.map((row) => row.name), drawn: listed.filter((row) => row.type === "Keyboard") };
}

describe("the trigger table", () => {
  it.each(rows.map((row) => [row.name, row] as const))("%s has its type's fields, in order", (name, row) => {
    expect(commandMap[name as keyof typeof commandMap]).toBe(row);
    if (row.type === "Keyboard") {
      expect(Object.keys(row)).toEqual(["name", "type", "winKeys", "macKeys", ...common]);
      expect([row.winKeys, row.macKeys].every((keys) => keys === keys.toLowerCase() && keys !== "")).toBe(
        true,
      );
    } else if (row.type === "Mouse") {
      expect(Object.keys(row)).toEqual([
        "name",
        "type",
        "mouseButton",
        "winModifier",
        "macModifier",
        ...common,
      ]);
      expect(row.mouseButton).toBe("primary");
    } else {
      expect(Object.keys(row)).toEqual(["name", "type", ...common]);
      expect(row.context).toBe("none");
    }
  });

  it("leaves only the last six rows out of the documentation", () => {
    const documented = rows.map((row) => row.showInDocumentation);
    expect(documented).toEqual([...Array<boolean>(65).fill(true), ...Array<boolean>(6).fill(false)]);
  });

  it("names a mouse modifier in three rows only, Control becoming Command on macOS", () => {
    const withModifier = rows.flatMap((row) =>
      row.type === "Mouse" && (row.winModifier !== "" || row.macModifier !== "")
        ? [[row.name, row.winModifier, row.macModifier]]
        : [],
    );
    expect(withModifier).toEqual([
      ["AddToSelectionWithMouse", "ctrl", "meta"],
      ["ExtendSelectionWithMouse", "shift", "shift"],
      ["DuplicateSelectionWithDrag", "ctrl", "meta"],
    ]);
  });

  it("holds 71 distinct rows, listed in table order", () => {
    expect(rows).toHaveLength(71);
    expect(new Set(rows.map((row) => row.name)).size).toBe(71);
    expect(rows).toEqual([...triggerRows]);
    expect(Object.isFrozen(commandMap) && rows.every(Object.isFrozen)).toBe(true);
  });

  it.each([
    ["type", { Keyboard: 43, Mouse: 24, Automatic: 4 }],
    ["context", { selection: 48, edition: 8, drag: 4, none: 11 }],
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
    [
      "none",
      [
        "ToggleHelpWithKeyboard",
        "SelectFirstRowWithKeyboard",
        "SelectFirstRowWithHome",
        "SelectLastRowWithKeyboard",
        "SelectLastRowWithEnd",
        "CreateFirstItemWithKeyboard",
        "CreateFirstItemWithEnter",
      ],
      7,
    ],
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
