import { reaction } from "mobx";
import { useEffect } from "react";
import { triggerRows, type KeyboardTrigger, type Trigger } from "../core/commands/trigger-table";
import { useStore } from "../core/commands/store-context";
import { marks, markedElement } from "../core/input/element-marks";
import { matchHotkey, parseHotkey, type ParsedHotkey } from "../core/input/hotkeys";
import { platformKeys } from "../core/input/platform-keys";

// While a document's first rows show and the rest of its text is still read, input that only
// selects applies at once: a press of the primary button on a row, and the selection keys (the
// arrows, Home, End, select all). Anything else given then would change a document that is not
// all there, or land on rows that are not there yet: it is held back and given again, in order,
// once the document is open; a document refused at the end takes its held input with it. Once
// one input is held, every later one is held too, so that nothing overtakes it.

const keyEvents = ["keydown", "keyup"] as const;
const mouseEvents = ["mousedown", "mouseup", "click", "dblclick", "contextmenu"] as const;
const modifierKeys = new Set(["Shift", "Control", "Alt", "Meta"]);

interface HeldInput {
  readonly event: KeyboardEvent | MouseEvent;
  readonly target: EventTarget | null;
}

/** Presses on the rows, and keys meant for them: not those of a menu or a dialog, which take input as ever. */
function meantForRows(event: Event): boolean {
  const target = event.target;
  if (!(target instanceof Element)) return target === document || target === window;
  // The scroll bar works by pointer events, at any time.
  if (event instanceof MouseEvent)
    return target.closest(".column-content") !== null && target.closest(".scroll-bar") === null;
  return target === document.body || target.closest(".columns-container") !== null;
}

/** The keys of the trigger rows that only select, on `platform`. */
function selectionHotkeys(platform: string): ParsedHotkey[] {
  const rows: readonly Trigger[] = triggerRows;
  return rows
    .filter((row): row is KeyboardTrigger => row.type === "Keyboard" && row.category === "selection")
    .map((row) => parseHotkey(platformKeys(row, platform)));
}

/** Input that only selects: it applies to rows still being read without changing the document. */
function onlySelects(event: KeyboardEvent | MouseEvent, selectionKeys: readonly ParsedHotkey[]): boolean {
  if (event instanceof KeyboardEvent) {
    // A release runs nothing; a modifier alone runs nothing and is read by the presses after it.
    if (event.type === "keyup" || modifierKeys.has(event.key)) return true;
    return selectionKeys.some((hotkey) => matchHotkey(event, hotkey));
  }
  if (
    event.button !== 0 ||
    (event.type !== "mousedown" && event.type !== "mouseup" && event.type !== "click")
  )
    return false;
  // A row's check box and buttons change the document.
  const target = event.target instanceof Element ? event.target : null;
  return (
    markedElement(target, marks.item) !== null &&
    markedElement(target, marks.itemCheckbox) === null &&
    target?.closest("button") === null
  );
}

function replay({ event, target }: HeldInput): void {
  let to: EventTarget | null = target instanceof Node && target.isConnected ? target : null;
  const init = {
    bubbles: true,
    cancelable: true,
    composed: true,
    ctrlKey: event.ctrlKey,
    shiftKey: event.shiftKey,
    altKey: event.altKey,
    metaKey: event.metaKey,
  };
  if (event instanceof KeyboardEvent) {
    const { key, code, location, repeat } = event;
    (to ?? document.body).dispatchEvent(
      new KeyboardEvent(event.type, { ...init, key, code, location, repeat }),
    );
    return;
  }
  const { clientX, clientY, screenX, screenY, button, buttons, detail } = event;
  to ??= document.elementFromPoint(clientX, clientY);
  to?.dispatchEvent(
    new MouseEvent(event.type, {
      ...init,
      clientX,
      clientY,
      screenX,
      screenY,
      button,
      buttons,
      detail,
    }),
  );
}

/**
 * While a document's first rows show: lets the input that only selects through, holds the rest
 * and gives it again once the document is open, for as long as the calling view lives.
 */
export function useInputHeldWhileLoading(): void {
  const { file, host } = useStore();
  useEffect(() => {
    const selectionKeys = selectionHotkeys(host.platform);
    let held: HeldInput[] = [];
    const hold = (event: Event) => {
      if (file.loadingFile === null || !meantForRows(event)) return;
      const input = event as KeyboardEvent | MouseEvent;
      if (held.length === 0 && onlySelects(input, selectionKeys)) return;
      held.push({ event: input, target: event.target });
      // No other listener sees it now, and no default action (focus, text selection, the web
      // view's own menu) happens: the replay does what the input would have done.
      event.stopImmediatePropagation();
      event.preventDefault();
    };
    const types = [...keyEvents, ...mouseEvents];
    // Capturing on the window comes before every other listener of the page.
    for (const type of types) window.addEventListener(type, hold, true);
    const stopWatching = reaction(
      () => file.loadingFile,
      (loading) => {
        if (loading !== null) return;
        const given = held;
        held = [];
        // Opened: the rows take input now. Refused: the rows are gone, and so is their input.
        if (file.currentFile === null || given.length === 0) return;
        setTimeout(() => given.forEach(replay), 0);
      },
    );
    return () => {
      stopWatching();
      for (const type of types) window.removeEventListener(type, hold, true);
    };
  }, [file, host]);
}
