import { reaction } from "mobx";
import { useEffect } from "react";
import type { Command } from "../core/commands/command";
import type { CoreStore } from "../core/commands/core-store";
import { CreateItemCommand } from "../core/commands/creation";
import {
  ChangeEditCaretDownCommand,
  ChangeEditCaretUpCommand,
  ChangeTextCommand,
  ExitEditCommand,
} from "../core/commands/editing";
import { commandMap, triggerRows, type KeyboardTrigger, type Trigger } from "../core/commands/trigger-table";
import { useStore } from "../core/commands/store-context";
import { resolveKeyPress } from "../core/input/key-resolver";
import { editorKeyCandidates } from "../core/input/keyboard-bindings";
import { marks, markedElement } from "../core/input/element-marks";
import { matchHotkey, parseHotkey, type ParsedHotkey } from "../core/input/hotkeys";
import { platformKeys } from "../core/input/platform-keys";

// While a document's first rows show and the rest of its text is still read, input that only
// selects applies at once: a press of the primary button on a row, and the selection keys (the
// arrows, Home, End, select all). Anything else given then would change a document that is not
// all there, or land on rows that are not there yet: it is held back and given again, in order,
// once the document is open; a document refused at the end takes its held input with it. Once
// one input is held, every later one is held too, so that nothing overtakes it. What a held key
// does inside an editing (a letter typed, the editor's own keys) is given as the text or the
// command it stands for: a key event made by the page inserts no text, and the editor of a row
// created a moment before is not drawn yet.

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

/** The text a key press types in an editor: one character, with no command modifier held. */
function typedText(event: KeyboardEvent): string | null {
  if (event.ctrlKey || event.altKey || event.metaKey || [...event.key].length !== 1) return null;
  return event.key;
}

/** The command an editor key stands for in the editing of `itemId`, whose caret is at its text's end. */
function editorCommand(event: KeyboardEvent, store: CoreStore, itemId: string): Command | null {
  const resolution = resolveKeyPress(
    event,
    { context: store.ui.context, inEditableContent: true },
    editorKeyCandidates(store.host.platform),
  );
  if (resolution.kind === "nothing" || (event.key === "Enter" && event.shiftKey)) return null;
  const caretPosition = store.pool.getItemById(itemId)?.text.length ?? 0;
  switch (resolution.found[0].row.name) {
    case "CreateItemFromEditWithKeyboard":
      return new CreateItemCommand(commandMap.CreateItemFromEditWithKeyboard, { afterItemId: itemId });
    case "ExitEditWithKeyboard":
      return new ExitEditCommand(commandMap.ExitEditWithKeyboard);
    case "ChangeEditCaretUpWithKeyboard":
      return new ChangeEditCaretUpCommand(commandMap.ChangeEditCaretUpWithKeyboard, {
        itemId,
        caretPosition,
      });
    case "ChangeEditCaretDownWithKeyboard":
      return new ChangeEditCaretDownCommand(commandMap.ChangeEditCaretDownWithKeyboard, {
        itemId,
        caretPosition,
      });
  }
}

/**
 * Gives the held input again, in order. Keys pressed while an item is edited are taken as what
 * they would do there: letters gather into the item's text, handed in before anything else runs,
 * and the editor's keys run their commands; every other input is dispatched again.
 */
function giveAgain(given: readonly HeldInput[], store: CoreStore): void {
  let typed = "";
  const handIn = () => {
    const itemId = store.ui.editingItemId;
    if (typed === "" || itemId === null || store.ui.context !== "edition") return;
    const text = (store.pool.getItemById(itemId)?.text ?? "") + typed;
    typed = "";
    store.commands.executeCommand(
      new ChangeTextCommand(commandMap.ChangeTextWithKeyboard, { itemId, value: text }),
    );
  };
  for (const input of given) {
    const { event } = input;
    const itemId = store.ui.context === "edition" ? store.ui.editingItemId : null;
    if (itemId !== null && event instanceof KeyboardEvent) {
      if (event.type === "keyup" || modifierKeys.has(event.key)) continue;
      const text = typedText(event);
      if (text !== null) {
        typed += text;
        continue;
      }
      if (event.key === "Backspace" && typed !== "") {
        typed = [...typed].slice(0, -1).join("");
        continue;
      }
      handIn();
      const command = editorCommand(event, store, itemId);
      if (command !== null) {
        store.commands.executeCommand(command);
        continue;
      }
    }
    handIn();
    replay(input);
  }
  handIn();
}

/**
 * While a document's first rows show: lets the input that only selects through, holds the rest
 * and gives it again once the document is open, for as long as the calling view lives.
 */
export function useInputHeldWhileLoading(): void {
  const store = useStore();
  const { file, host } = store;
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
        setTimeout(() => giveAgain(given, store), 0);
      },
    );
    return () => {
      stopWatching();
      for (const type of types) window.removeEventListener(type, hold, true);
    };
  }, [store, file, host]);
}
