import { commandMap, triggerRows, type KeyboardTrigger } from "../commands/trigger-table";
import type { InteractionContext } from "../state/interaction-state";
import type { KeyPress } from "./hotkeys";
import { checkDistinctKeys, checkedHotkey, resolveKeyPress, type KeyCandidate } from "./key-resolver";
import { editorKeyCandidates } from "./keyboard-bindings";

const keyboardRows: readonly KeyboardTrigger[] = triggerRows.flatMap((row) =>
  row.type === "Keyboard" ? [row] : [],
);

describe("the trigger table's keys", () => {
  // "any" stands for typing while editing and is bound to no key.
  const boundable = keyboardRows.filter((row) => row.winKeys !== "any");

  it.each(boundable.flatMap((row) => [[row.name, row.winKeys] as const, [row.name, row.macKeys] as const]))(
    "%s: %s names only known keys and modifiers",
    (name, keys) => {
      expect(() => checkedHotkey(keys, name)).not.toThrow();
    },
  );

  it("leaves out only the row that names no key", () => {
    expect(keyboardRows.filter((row) => !boundable.includes(row)).map((row) => row.name)).toEqual([
      "ChangeTextWithKeyboard",
    ]);
  });
});

describe("checkedHotkey", () => {
  it.each([
    ["ctrl+shift+z", { modifiers: ["ctrl", "shift"], key: "Z" }],
    ["Meta + Enter", { modifiers: ["meta"], key: "Enter" }],
    ["esc", { modifiers: [], key: "Escape" }],
    ["ctrl+1", { modifiers: ["ctrl"], key: "1" }],
    ["f12", { modifiers: [], key: "F12" }],
  ])("takes %j", (keys, parsed) => {
    expect(checkedHotkey(keys, "Row")).toMatchObject(parsed);
  });

  it.each([
    ["ctrl+arowup", 'The keys "ctrl+arowup" of the trigger row Row name the unknown key "arowup"'],
    ["crtl+a", 'The keys "crtl+a" of the trigger row Row name the unknown key "crtl"'],
    ["f13", 'The keys "f13" of the trigger row Row name the unknown key "f13"'],
    ["ctrl+с", 'The keys "ctrl+с" of the trigger row Row name the unknown key "с"'],
    ["ctrl++", 'The keys "ctrl++" of the trigger row Row name the unknown key ""'],
    ["shift", 'The keys "shift" of the trigger row Row name no key'],
  ])("refuses %j, naming the row", (keys, message) => {
    expect(() => checkedHotkey(keys, "Row")).toThrow(message);
  });
});

describe("checkDistinctKeys", () => {
  const candidate = (
    name: keyof typeof commandMap,
    keys: string,
    onlyInRowContext: boolean,
  ): KeyCandidate => ({
    row: commandMap[name] as KeyboardTrigger,
    hotkey: checkedHotkey(keys, name),
    whileEditing: false,
    onlyInRowContext,
  });

  it.each([
    [
      "two rows on one key",
      true,
      [candidate("UndoWithKeyboard", "ctrl+z", false), candidate("RedoWithKeyboard", "control+Z", false)],
    ],
    [
      "rows of one context held to it",
      true,
      [candidate("UndoWithKeyboard", "ctrl+z", true), candidate("RedoWithKeyboard", "ctrl+z", true)],
    ],
    [
      "one held to its context, one not",
      true,
      [candidate("ExitEditWithKeyboard", "esc", true), candidate("CancelDragWithEsc", "esc", false)],
    ],
    [
      "rows of two contexts, each held to its own",
      false,
      [candidate("ExitEditWithKeyboard", "esc", true), candidate("CancelDragWithEsc", "esc", true)],
    ],
    [
      "different keys",
      false,
      [candidate("UndoWithKeyboard", "ctrl+z", false), candidate("RedoWithKeyboard", "ctrl+y", false)],
    ],
  ] as const)("%s: refused is %s", (_, refused, candidates) => {
    const check = () => checkDistinctKeys(candidates);
    if (refused) expect(check).toThrow(/share the keys/);
    else expect(check).not.toThrow();
  });
});

describe("the item editor's keys", () => {
  const press = (key: string, held: string[] = []) => ({
    key,
    code: key,
    ctrlKey: held.includes("ctrl"),
    shiftKey: held.includes("shift"),
    altKey: held.includes("alt"),
    metaKey: held.includes("meta"),
  });
  const resolved = (pressed: KeyPress, context: InteractionContext) => {
    const resolution = resolveKeyPress(
      pressed,
      { context, inEditableContent: true },
      editorKeyCandidates("linux"),
    );
    return resolution.kind === "found" ? resolution.found.map(({ row }) => row.name) : resolution.reason;
  };

  it.each<[string, KeyPress, InteractionContext, string[] | string]>([
    ["Enter", press("Enter"), "edition", ["CreateItemFromEditWithKeyboard"]],
    ["Enter with Control", press("Enter", ["ctrl"]), "edition", 'no bound key is ctrl+Enter ("Enter")'],
    ["Escape with Shift", press("Escape", ["shift"]), "edition", ["ExitEditWithKeyboard"]],
    ["ArrowUp with Control", press("ArrowUp", ["ctrl"]), "edition", ["ChangeEditCaretUpWithKeyboard"]],
    ["ArrowDown", press("ArrowDown"), "edition", ["ChangeEditCaretDownWithKeyboard"]],
    [
      "Enter out of editing",
      press("Enter"),
      "selection",
      'CreateItemFromEditWithKeyboard fires only in the context "edition", not in "selection"',
    ],
  ])("%s: %j", (_, pressed, context, expected) => {
    expect(resolved(pressed, context)).toEqual(expected);
  });
});
