import { reaction } from "mobx";
import { useEffect } from "react";
import { useStore } from "../core/commands/store-context";

// While a document's first rows show, nothing applies to them until its whole text is read (the
// context is "dialog"), yet they look ready: a click or a key given then would be dropped without
// a word. Such input is held back and given again, in order, once the document is open; a
// document refused at the end takes its held input with it.

const keyEvents = ["keydown", "keyup"] as const;
const mouseEvents = ["mousedown", "mouseup", "click", "dblclick", "contextmenu"] as const;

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
 * Holds the clicks on the rows and the keys given while a document's first rows show, and gives
 * them again once the document is open, for as long as the calling view lives.
 */
export function useInputHeldWhileLoading(): void {
  const { file } = useStore();
  useEffect(() => {
    let held: HeldInput[] = [];
    const hold = (event: Event) => {
      if (file.loadingFile === null || !meantForRows(event)) return;
      held.push({ event: event as KeyboardEvent | MouseEvent, target: event.target });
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
  }, [file]);
}
