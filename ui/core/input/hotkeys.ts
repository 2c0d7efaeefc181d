// Hotkey strings ("ctrl+a", "meta+shift+z", "f2") and their matching against key presses.

/** One hotkey string, or a list of alternatives. */
export type Hotkeys = string | readonly string[];

export type Modifier = "alt" | "ctrl" | "meta" | "shift";

/** What a key event carries for matching; a DOM `KeyboardEvent` is one. */
export interface KeyPress {
  readonly key: string;
  readonly code: string;
  readonly ctrlKey: boolean;
  readonly shiftKey: boolean;
  readonly altKey: boolean;
  readonly metaKey: boolean;
}

export interface ParsedHotkey {
  /** Distinct modifiers in ascending code-unit order: "alt", "ctrl", "meta", "shift". */
  readonly modifiers: readonly Modifier[];
  /** The canonical key name; empty when the string names no key. */
  readonly key: string;
  /** The string as given. */
  readonly originalKey: string;
}

const functionKeys: [string, string][] = Array.from({ length: 12 }, (_, i) => [`f${i + 1}`, `F${i + 1}`]);

/** Lower-case token → canonical name. A Map, so that tokens such as "constructor" find nothing. */
export const keyAliases: ReadonlyMap<string, string> = new Map([
  ["command", "meta"],
  ["cmd", "meta"],
  ["meta", "meta"],
  ["ctrl", "ctrl"],
  ["control", "ctrl"],
  ["shift", "shift"],
  ["alt", "alt"],
  ["option", "alt"],
  ["escape", "Escape"],
  ["esc", "Escape"],
  ["enter", "Enter"],
  ["return", "Enter"],
  ["space", " "],
  ["tab", "Tab"],
  ["delete", "Delete"],
  ["del", "Delete"],
  ["backspace", "Backspace"],
  ["insert", "Insert"],
  ["home", "Home"],
  ["end", "End"],
  ["pageup", "PageUp"],
  ["pagedown", "PageDown"],
  ["arrowup", "ArrowUp"],
  ["up", "ArrowUp"],
  ["arrowdown", "ArrowDown"],
  ["down", "ArrowDown"],
  ["arrowleft", "ArrowLeft"],
  ["left", "ArrowLeft"],
  ["arrowright", "ArrowRight"],
  ["right", "ArrowRight"],
  ...functionKeys,
]);

const modifierNames: ReadonlySet<string> = new Set<Modifier>(["alt", "ctrl", "meta", "shift"]);

function isModifier(token: string): token is Modifier {
  return modifierNames.has(token);
}

/** The alternatives of a hotkey value, in order. */
export function hotkeyAlternatives(keys: Hotkeys): readonly string[] {
  return typeof keys === "string" ? [keys] : keys;
}

/** Parses one hotkey string; never fails (an unknown token becomes the key as written, lower-cased). */
export function parseHotkey(hotkey: string): ParsedHotkey {
  const modifiers: Modifier[] = [];
  let key = "";
  for (const raw of hotkey.toLowerCase().split("+")) {
    const token = raw.trim();
    const name = keyAliases.get(token) ?? token;
    if (isModifier(name)) {
      if (!modifiers.includes(name)) modifiers.push(name);
    } else {
      // The last non-modifier token wins, an empty one included: "ctrl++" names no key.
      key = name;
    }
  }
  if (/^[a-z]$/.test(key)) key = key.toUpperCase();
  modifiers.sort();
  return { modifiers, key, originalKey: hotkey };
}

function pressedModifiers(press: KeyPress): Modifier[] {
  const held: Modifier[] = [];
  if (press.ctrlKey) held.push("ctrl");
  if (press.shiftKey) held.push("shift");
  if (press.altKey) held.push("alt");
  if (press.metaKey) held.push("meta");
  return held;
}

/** True when the press has exactly the hotkey's modifiers and its key value names the hotkey's key. */
export function matchHotkey(press: KeyPress, hotkey: ParsedHotkey): boolean {
  if (hotkey.key === "") return false;
  const held = pressedModifiers(press);
  if (held.length !== hotkey.modifiers.length) return false;
  if (!hotkey.modifiers.every((modifier) => held.includes(modifier))) return false;
  // The key value, not the physical key: letters in either case, named keys ignoring case.
  const value = pressedKeyValue(press);
  const key = /^[a-zA-Z]$/.test(value) ? value.toUpperCase() : value;
  return key === hotkey.key || key.toLowerCase() === hotkey.key.toLowerCase();
}

const physicalLetterOrDigit = /^(?:Key([A-Z])|Digit([0-9]))$/;

/**
 * The key value a press is matched by. With Control, Alt or Meta held, a key whose value is no
 * Latin letter or digit (a Cyrillic "с", say) counts as its physical key (KeyC as "c"), so that
 * shortcuts work on every layout; Latin layouts keep their own letters.
 */
function pressedKeyValue(press: KeyPress): string {
  if (!(press.ctrlKey || press.altKey || press.metaKey) || /^[a-zA-Z0-9]$/.test(press.key)) return press.key;
  const physical = physicalLetterOrDigit.exec(press.code);
  return physical ? (physical[1] ?? physical[2]).toLowerCase() : press.key;
}
