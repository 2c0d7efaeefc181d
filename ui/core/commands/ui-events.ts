/** Why an item editor starts: how the user entered edit mode. */
export type EditingTrigger =
  "ENTER_NEW_ITEM" | "ENTER_SELECTED_ITEM" | "DOUBLE_CLICK" | "ARROW_UP" | "ARROW_DOWN" | "CHANGE_ITEM_CARET";

export interface UiEvents {
  startEditing: {
    readonly itemId: string;
    readonly trigger: EditingTrigger;
    readonly caretPosition?: number;
    /** Where the press that moved the editing here was, in the page's pixels. */
    readonly point?: { readonly x: number; readonly y: number };
  };
  endEditing: { readonly itemId: string };
}

export type UiEventName = keyof UiEvents;
type Callback<E extends UiEventName> = (payload: UiEvents[E]) => void;

/** A small synchronous emitter: callbacks run inside `emit`, in the order they registered. */
export class UiEventEmitter {
  private readonly callbacks: { [E in UiEventName]: Callback<E>[] } = { startEditing: [], endEditing: [] };

  emit<E extends UiEventName>(event: E, payload: UiEvents[E]): void {
    // A copy: a callback registered while this event is sent is not called for it.
    for (const callback of this.callbacks[event].slice()) callback(payload);
  }

  /** Registers a callback; returns the function that removes it. */
  on<E extends UiEventName>(event: E, callback: Callback<E>): () => void {
    const list: Callback<E>[] = this.callbacks[event];
    list.push(callback);
    return () => {
      const at = list.indexOf(callback);
      if (at >= 0) list.splice(at, 1);
    };
  }
}

export const uiEvents = new UiEventEmitter();

export function onUiEvent<E extends UiEventName>(event: E, callback: Callback<E>): () => void {
  return uiEvents.on(event, callback);
}
