import { matchHotkey, parseHotkey, type KeyPress } from "./hotkeys";

describe("parseHotkey", () => {
  it.each([
    ["Ctrl+Shift+Z", ["ctrl", "shift"], "Z"],
    ["meta+shift+z", ["meta", "shift"], "Z"],
    ["control+ctrl+a", ["ctrl"], "A"],
    [" Ctrl + A ", ["ctrl"], "A"],
    ["shift+cmd+option+control+x", ["alt", "ctrl", "meta", "shift"], "X"],
    ["command+return", ["meta"], "Enter"],
    ["esc", [], "Escape"],
    ["ESCAPE", [], "Escape"],
    ["space", [], " "],
    ["del", [], "Delete"],
    ["backspace", [], "Backspace"],
    ["insert", [], "Insert"],
    ["pageup", [], "PageUp"],
    ["up", [], "ArrowUp"],
    ["down", [], "ArrowDown"],
    ["left", [], "ArrowLeft"],
    ["right", [], "ArrowRight"],
    ["f1", [], "F1"],
    ["F12", [], "F12"],
    ["f13", [], "f13"],
    ["capslock", [], "capslock"],
    ["any", [], "any"],
    ["constructor", [], "constructor"],
    ["1", [], "1"],
    ["shift", ["shift"], ""],
    ["a+b", [], "B"],
    ["ctrl++", ["ctrl"], ""],
    ["ctrl+", ["ctrl"], ""],
    ["", [], ""],
  ])("%j has modifiers %j and key %j", (hotkey, modifiers, key) => {
    expect(parseHotkey(hotkey)).toEqual({ modifiers, key, originalKey: hotkey });
  });
});

function press(key: string, modifiers: string = "", code: string = ""): KeyPress {
  const held = modifiers.split("+");
  return {
    key,
    code,
    ctrlKey: held.includes("ctrl"),
    shiftKey: held.includes("shift"),
    altKey: held.includes("alt"),
    metaKey: held.includes("meta"),
  };
}

describe("matchHotkey", () => {
  it.each([
    // Letters, in either case (caps lock), with exactly the hotkey's modifiers.
    ["ctrl+a", press("a", "ctrl"), true],
    ["ctrl+a", press("A", "ctrl"), true],
    ["ctrl+a", press("A", "ctrl+shift"), false],
    ["ctrl+a", press("a"), false],
    ["ctrl+a", press("a", "meta"), false],
    ["meta+shift+z", press("z", "meta+shift"), true],
    ["meta+shift+z", press("Z", "meta+shift"), true],
    ["meta+shift+z", press("Z", "meta"), false],
    ["alt+x", press("x", "alt"), true],
    ["alt+x", press("x", "alt+meta"), false],
    // Named keys and their aliases.
    ["space", press(" "), true],
    ["esc", press("Escape"), true],
    ["escape", press("Escape"), true],
    ["delete", press("Delete"), true],
    ["del", press("Delete"), true],
    ["return", press("Enter"), true],
    ["f2", press("F2"), true],
    ["f2", press("F1"), false],
    ["home", press("Home"), true],
    ["arrowdown", press("ArrowDown"), true],
    ["arrowdown", press("ArrowDown", "shift"), false],
    ["shift+arrowdown", press("ArrowDown", "shift"), true],
    ["ctrl+shift+arrowdown", press("ArrowDown", "shift"), false],
    ["capslock", press("CapsLock"), true],
    // The key value decides, not the physical key.
    ["ctrl+z", press("z", "ctrl", "KeyY"), true],
    ["ctrl+z", press("y", "ctrl", "KeyZ"), false],
    ["shift+1", press("!", "shift", "Digit1"), false],
    // A non-Latin key value under Control, Alt or Meta counts as its physical key.
    ["ctrl+c", press("с", "ctrl", "KeyC"), true],
    ["ctrl+c", press("С", "ctrl+shift", "KeyC"), false],
    ["ctrl+shift+z", press("Я", "ctrl+shift", "KeyZ"), true],
    ["meta+v", press("м", "meta", "KeyV"), true],
    ["alt+x", press("≈", "alt", "KeyX"), true],
    ["ctrl+1", press("&", "ctrl", "Digit1"), true],
    ["ctrl+c", press("с", "ctrl", "KeyS"), false],
    ["c", press("с", "", "KeyC"), false],
    ["shift+c", press("С", "shift", "KeyC"), false],
    ["ctrl+arrowup", press("ArrowUp", "ctrl", "ArrowUp"), true],
    // No key named: nothing matches.
    ["ctrl++", press("+", "ctrl", "Equal"), false],
    ["shift", press("Shift", "shift", "ShiftLeft"), false],
    ["", press(""), false],
  ])("%j against %o is %s", (hotkey, event, expected) => {
    expect(matchHotkey(event, parseHotkey(hotkey))).toBe(expected);
  });
});
