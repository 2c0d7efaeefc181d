import { isLargeKeyLabel, keyLabel, largeMacGlyphs } from "./key-labels";

describe("keyLabel", () => {
  // Names the parser never yields still have their rows; names are compared exactly.
  it.each([
    ["win", "⌘", "Win"],
    ["control", "⌃", "Ctrl"],
    ["option", "⌥", "Alt"],
    ["enter", "↵", "Enter"],
    ["delete", "⌫", "Del"],
    ["escape", "⎋", "Esc"],
    ["tab", "⇥", "Tab"],
    ["capslock", "⇪", "Caps Lock"],
    ["arrowleft", "←", "←"],
    ["pageup", "⇞", "Page Up"],
    ["pagedown", "⇟", "Page Down"],
    ["home", "↖", "Home"],
    ["end", "↘", "End"],
    ["help", "?", "Help"],
    ["fn", "Fn", "Fn"],
    ["CapsLock", "CAPSLOCK", "CAPSLOCK"],
    ["Shift", "SHIFT", "SHIFT"],
    ["constructor", "CONSTRUCTOR", "CONSTRUCTOR"],
  ])("%j reads %j on macOS and %j on Windows", (name, mac, windows) => {
    expect([keyLabel(name, true), keyLabel(name, false)]).toEqual([mac, windows]);
  });
});

describe("large macOS glyphs", () => {
  it("holds the fifteen glyphs of keys without a letter", () => {
    expect(largeMacGlyphs.size).toBe(15);
  });

  it.each([
    ["⌘", true, true],
    ["␣", true, true],
    ["↘", true, true],
    ["⌃", true, false],
    ["⇧", true, false],
    ["⌥", true, false],
    ["?", true, false],
    ["Fn", true, false],
    ["↑", false, false],
  ])("%j, macOS %s: large %s", (label, isMac, large) => {
    expect(isLargeKeyLabel(label, isMac)).toBe(large);
  });
});
