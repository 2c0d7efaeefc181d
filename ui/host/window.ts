import { invoke } from "./bridge";

/** Shows and focuses the calling window; rejects with the host's text when that fails. */
export function showWindow(): Promise<void> {
  return invoke<void>("show_window");
}

/** Asks the host to give the calling window the keyboard focus; rejects with the host's text. */
export function focusWindow(): Promise<void> {
  return invoke<void>("plugin:window|set_focus");
}
