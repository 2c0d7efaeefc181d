// The host's settings-store service: one store per file, shared with the host's own readers.
import { invoke } from "./bridge";

/** The id under which the host keeps an open store. */
export type SettingsStoreHandle = number;

/**
 * Opens a store of a file in the program's data folder; a file opened before (by either layer) gives
 * the same store. With `autoSave` the store writes its file shortly after each change.
 */
export function openSettingsStore(name: string, autoSave: boolean): Promise<SettingsStoreHandle> {
  return invoke<SettingsStoreHandle>("plugin:store|load", { path: name, autoSave });
}

/** The JSON value stored under the key; undefined when the key is absent. */
export async function readSetting(handle: SettingsStoreHandle, key: string): Promise<unknown> {
  const answer = await invoke<{ exists: boolean; value?: unknown }>("plugin:store|get", { rid: handle, key });
  return answer.exists ? answer.value : undefined;
}

/** Stores a JSON value under the key; completes when the store holds it. */
export async function writeSetting(handle: SettingsStoreHandle, key: string, value: unknown): Promise<void> {
  await invoke("plugin:store|set", { rid: handle, key, value });
}
