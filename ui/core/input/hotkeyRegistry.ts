// The registered hotkeys and the resolution of one key-down against them. Resolution is a pure
// function of the press, whether the focus is in editable content, and the registry.

import { hotkeyAlternatives, matchHotkey, parseHotkey, type Hotkeys, type KeyPress } from "./hotkeys";

export type HotkeyCallback = () => void;

export interface HotkeyOptions {
  /** Cancel the key's default action when this registration fires. */
  readonly preventDefault?: boolean;
  /** Fire also while the focus is in editable content or a text field. */
  readonly enableOnContentEditable?: boolean;
}

export interface HotkeyRegistration {
  readonly callback: HotkeyCallback;
  readonly options: Required<HotkeyOptions>;
}

/** True for editable content and for INPUT and TEXTAREA elements (a SELECT is not editable). */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (target === null || !("tagName" in target)) return false;
  const element = target as HTMLElement;
  return element.isContentEditable === true || element.tagName === "INPUT" || element.tagName === "TEXTAREA";
}

const pressableTags = new Set(["BUTTON", "A", "SELECT", "SUMMARY"]);
const pressableRoles = new Set([
  "button",
  "link",
  "checkbox",
  "radio",
  "switch",
  "tab",
  "option",
  "menuitem",
]);

/** True for a control that Enter or Space presses: a button, a link, a list, or one by its role. */
export function isPressableTarget(target: EventTarget | null): boolean {
  if (target === null || !("tagName" in target)) return false;
  const element = target as HTMLElement;
  return pressableTags.has(element.tagName) || pressableRoles.has(element.getAttribute("role") ?? "");
}

/** Enter or Space on a focused control: the control's own press, which no hotkey shares. */
function pressesControl(event: KeyboardEvent): boolean {
  return (event.key === "Enter" || event.key === " ") && isPressableTarget(event.target);
}

export class HotkeyRegistry {
  // Keyed by the string exactly as registered: "ctrl+z" and "control+z" are separate entries.
  private readonly entries = new Map<string, HotkeyRegistration[]>();

  /** Adds one registration per alternative; answers the operation that removes exactly these. */
  register(keys: Hotkeys, callback: HotkeyCallback, options: HotkeyOptions = {}): () => void {
    const added: [string, HotkeyRegistration][] = hotkeyAlternatives(keys).map((hotkey) => {
      const registration: HotkeyRegistration = {
        callback,
        options: {
          preventDefault: options.preventDefault ?? false,
          enableOnContentEditable: options.enableOnContentEditable ?? false,
        },
      };
      const list = this.entries.get(hotkey);
      if (list) list.push(registration);
      else this.entries.set(hotkey, [registration]);
      return [hotkey, registration];
    });
    let registered = true;
    return () => {
      if (!registered) return;
      registered = false;
      for (const [hotkey, registration] of added) {
        const list = this.entries.get(hotkey);
        if (!list) continue;
        const index = list.indexOf(registration);
        if (index >= 0) list.splice(index, 1);
        // An emptied entry goes, so registering its string again puts it at the end.
        if (list.length === 0) this.entries.delete(hotkey);
      }
    };
  }

  /** The registrations a key-down fires, in the order they run. */
  resolve(press: KeyPress, inEditableContent: boolean): HotkeyRegistration[] {
    const fired: HotkeyRegistration[] = [];
    for (const [hotkey, list] of this.entries) {
      if (!matchHotkey(press, parseHotkey(hotkey))) continue;
      for (const registration of list) {
        if (inEditableContent && !registration.options.enableOnContentEditable) continue;
        fired.push(registration);
      }
    }
    return fired;
  }

  /**
   * Runs every registration the key-down fires. A throwing callback ends this event's dispatch and
   * reaches the caller; propagation is never stopped. Enter and Space on a focused control fire
   * nothing and keep their default, so they press that control only.
   */
  dispatch(event: KeyboardEvent): void {
    if (pressesControl(event)) return;
    for (const registration of this.resolve(event, isEditableTarget(event.target))) {
      if (registration.options.preventDefault) event.preventDefault();
      registration.callback();
    }
  }
}
