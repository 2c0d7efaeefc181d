// What a key cap reads for a key name, per platform.

type LabelRow = [names: readonly string[], mac: string, windows: string];

const labelRows: readonly LabelRow[] = [
  [["meta", "win"], "⌘", "Win"],
  [["ctrl", "control"], "⌃", "Ctrl"],
  [["shift"], "⇧", "Shift"],
  [["alt", "option"], "⌥", "Alt"],
  [["enter", "Enter"], "↵", "Enter"],
  [["delete", "Delete"], "⌫", "Del"],
  [["escape", "Escape"], "⎋", "Esc"],
  [["tab", "Tab"], "⇥", "Tab"],
  [["capslock"], "⇪", "Caps Lock"],
  [[" "], "␣", "Space"],
  [["arrowup", "ArrowUp"], "↑", "↑"],
  [["arrowright", "ArrowRight"], "→", "→"],
  [["arrowdown", "ArrowDown"], "↓", "↓"],
  [["arrowleft", "ArrowLeft"], "←", "←"],
  [["pageup", "PageUp"], "⇞", "Page Up"],
  [["pagedown", "PageDown"], "⇟", "Page Down"],
  [["home", "Home"], "↖", "Home"],
  [["end", "End"], "↘", "End"],
  [["help"], "?", "Help"],
  [["fn"], "Fn", "Fn"],
];

function labelTable(column: 1 | 2): ReadonlyMap<string, string> {
  return new Map(labelRows.flatMap((row) => row[0].map((name): [string, string] => [name, row[column]])));
}

/** Key name → macOS label; names are compared exactly. */
export const macKeyLabels = labelTable(1);
/** Key name → Windows label; names are compared exactly. */
export const windowsKeyLabels = labelTable(2);

/** macOS labels drawn in the larger size. */
export const largeMacGlyphs: ReadonlySet<string> = new Set([
  "↵",
  "⌫",
  "⎋",
  "⇥",
  "⇪",
  "↑",
  "→",
  "↓",
  "←",
  "⇞",
  "⇟",
  "↖",
  "↘",
  "␣",
  "⌘",
]);

/** The label of a key name; a name the table lacks reads upper-cased. */
export function keyLabel(keyName: string, isMac: boolean): string {
  return (isMac ? macKeyLabels : windowsKeyLabels).get(keyName) ?? keyName.toUpperCase();
}

export function isLargeKeyLabel(label: string, isMac: boolean): boolean {
  return isMac && largeMacGlyphs.has(label);
}
