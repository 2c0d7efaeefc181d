// The host's clipboard service, as text.
import { invoke } from "./bridge";

/** Replaces the clipboard's whole content with `text`; rejects with the host's error text. */
export async function writeClipboardText(text: string): Promise<void> {
  await invoke("plugin:clipboard-manager|write_text", { text });
}

/** The clipboard's current text; null when it holds none. Rejects with the host's error text. */
export async function readClipboardText(): Promise<string | null> {
  const text = await invoke<unknown>("plugin:clipboard-manager|read_text");
  return typeof text === "string" ? text : null;
}
