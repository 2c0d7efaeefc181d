import { invoke } from "./bridge";

/** Shows and focuses the calling window; rejects with the host's text when that fails. */
export function showWindow(): Promise<void> {
  return invoke<void>("show_window");
}
