// The registered hotkeys and the resolution of one key-down against them, through the key
// resolver: a pure function of the press, the interaction context, whether the focus is in
// editable content, and the registry.

import type { KeyboardTrigger } from "../commands/trigger-table";
import type { InteractionContext } from "../state/interaction-state";
import { hotkeyAlternatives, parseHotkey, type Hotkeys, type KeyPress } from "./hotkeys";
import { resolveKeyPress, type KeyCandidate, type KeyResolution } from "./key-resolver";

export type HotkeyCallback = () => void;

export interface HotkeyOptions {
  /** Cancel the key's default action when this registration fires. */
  readonly preventDefault?: boolean;
  /** Fire also while the focus is in editable content or a text field. */
  readonly enableOnContentEditable?: boolean;
  /** The trigger row the registration runs, named when it does not fire. */
  readonly row?: KeyboardTrigger;
  /** Fire only while the interaction context is the row's own. */
  readonly onlyInRowContext?: boolean;
}

export interface HotkeyRegistration {
  readonly callback: HotkeyCallback;
  readonly options: Required<Omit<HotkeyOptions, "row">> & Pick<HotkeyOptions, "row">;
}

type RegisteredCandidate = KeyCandidate & { readonly registration: HotkeyRegistration };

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
          row: options.row,
          onlyInRowContext: options.onlyInRowContext ?? false,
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

  /** The registrations a key-down fires, in the order they run, or why it fires none. */
  resolve(
    press: KeyPress,
    inEditableContent: boolean,
    context: InteractionContext = "none",
  ): KeyResolution<RegisteredCandidate> {
    return resolveKeyPress(press, { context, inEditableContent }, this.candidates());
  }

  // Parsed again at every press: registrations are few, and a plain one may change its string.
  private *candidates(): Generator<RegisteredCandidate> {
    for (const [hotkey, list] of this.entries) {
      const parsed = parseHotkey(hotkey);
      for (const registration of list)
        yield {
          hotkey: parsed,
          row: registration.options.row,
          whileEditing: registration.options.enableOnContentEditable,
          onlyInRowContext: registration.options.onlyInRowContext,
          registration,
        };
    }
  }

  /**
   * Runs every registration the key-down fires. A throwing callback ends this event's dispatch and
   * reaches the caller; propagation is never stopped. Enter and Space on a focused control fire
   * nothing and keep their default, so they press that control only. A key that fires nothing
   * leaves a debug line with the reason.
   */
  dispatch(event: KeyboardEvent, context: InteractionContext = "none"): void {
    if (pressesControl(event)) {
      console.debug(`Key ${event.key}: presses the focused control, no binding runs`);
      return;
    }
    const resolution = this.resolve(event, isEditableTarget(event.target), context);
    if (resolution.kind === "nothing") {
      // Typing a character that no binding names is no news.
      const typing = event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey;
      if (!(resolution.unbound && typing)) console.debug(`Key runs nothing: ${resolution.reason}`);
      // A key bound for another context is still the program's, not the web view's.
      if (resolution.outOfContext.some(({ registration }) => registration.options.preventDefault))
        event.preventDefault();
      return;
    }
    for (const { registration } of resolution.found) {
      if (registration.options.preventDefault) event.preventDefault();
      registration.callback();
    }
  }
}
