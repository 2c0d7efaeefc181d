import { invoke, listen, type Unlisten } from "./bridge";

/** Shows and focuses the calling window; rejects with the host's text when that fails. */
export function showWindow(): Promise<void> {
  return invoke<void>("show_window");
}

/** Asks the host to give the calling window the keyboard focus; rejects with the host's text. */
export function focusWindow(): Promise<void> {
  return invoke<void>("plugin:window|set_focus");
}

/**
 * Calls `handler` each time the user asks to close the window. The host keeps the window open
 * until `destroyWindow`, or for a few seconds when the page does not answer.
 */
export function onCloseRequested(handler: () => void): Promise<Unlisten> {
  return listen("close-requested", () => handler());
}

/** Closes the calling window without asking the page again; rejects with the host's text. */
export function destroyWindow(): Promise<void> {
  return invoke<void>("plugin:window|destroy");
}

/**
 * Calls `handler` each time the host asks the page to hand in what the user gave it before the
 * program ends without a close of the window (a restart into a new version). The host goes on
 * once `handedIn` is called, or after a few seconds.
 */
export function onHandInRequested(handler: () => void): Promise<Unlisten> {
  return listen("hand-in-requested", () => handler());
}

/** Tells the host that the page has handed in its work; rejects with the host's text. */
export function handedIn(): Promise<void> {
  return invoke<void>("page_handed_in");
}
