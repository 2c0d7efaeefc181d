// Which key combinations are held down. Mouse handlers ask it for modifiers instead of reading the
// mouse event's flags, so one place decides what "shift is held" means.

import { hotkeyAlternatives, parseHotkey, type Hotkeys, type KeyPress, type Modifier } from "./hotkeys";

type HeldKeyEvent = Pick<KeyPress, "code" | "ctrlKey" | "shiftKey" | "altKey" | "metaKey">;

const modifierCodes: ReadonlySet<string> = new Set([
  "ShiftLeft",
  "ShiftRight",
  "ControlLeft",
  "ControlRight",
  "AltLeft",
  "AltRight",
  "MetaLeft",
  "MetaRight",
]);

/** The held-key name of an event: its modifier prefixes in a fixed order, then its physical code. */
export function heldKeyName(event: HeldKeyEvent): string {
  return (
    (event.ctrlKey ? "ctrl+" : "") +
    (event.shiftKey ? "shift+" : "") +
    (event.altKey ? "alt+" : "") +
    (event.metaKey ? "meta+" : "") +
    event.code
  );
}

function modifierOfCode(code: string): Modifier {
  const lower = code.toLowerCase();
  if (lower.includes("shift")) return "shift";
  if (lower.includes("control")) return "ctrl";
  if (lower.includes("alt")) return "alt";
  return "meta";
}

export class HotkeysTracker {
  readonly pressedKeys = new Set<string>();

  keyDown(event: HeldKeyEvent): void {
    this.pressedKeys.add(heldKeyName(event));
  }

  keyUp(event: HeldKeyEvent): void {
    if (modifierCodes.has(event.code)) {
      // Releasing a modifier ends every combination recorded with it.
      const prefix = modifierOfCode(event.code) + "+";
      for (const name of [...this.pressedKeys]) {
        if (name.includes(prefix) || name === event.code) this.pressedKeys.delete(name);
      }
    } else {
      this.pressedKeys.delete(heldKeyName(event));
    }
  }

  /** Key-ups outside the window never arrive, so a focus change forgets everything. */
  forget(): void {
    this.pressedKeys.clear();
  }

  /** True when every modifier of some alternative is held; its key and further modifiers do not matter. */
  isHotkeyPressed(keys: Hotkeys): boolean {
    const names = [...this.pressedKeys];
    return hotkeyAlternatives(keys).some((hotkey) =>
      parseHotkey(hotkey).modifiers.every((modifier) => names.some((name) => name.includes(modifier + "+"))),
    );
  }

  /** Follows the keys of a window; answers the function that stops following. */
  listen(target: Window): () => void {
    const onKeyDown = (event: KeyboardEvent) => this.keyDown(event);
    const onKeyUp = (event: KeyboardEvent) => this.keyUp(event);
    const onFocusChange = () => this.forget();
    const document = target.document;
    document.addEventListener("keydown", onKeyDown);
    document.addEventListener("keyup", onKeyUp);
    target.addEventListener("focus", onFocusChange);
    target.addEventListener("blur", onFocusChange);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      document.removeEventListener("keyup", onKeyUp);
      target.removeEventListener("focus", onFocusChange);
      target.removeEventListener("blur", onFocusChange);
    };
  }
}

/** The program's one tracker; the bootstrap starts it listening before the root store exists. */
export const hotkeysTracker = new HotkeysTracker();

export function isHotkeyPressed(keys: Hotkeys): boolean {
  return hotkeysTracker.isHotkeyPressed(keys);
}
