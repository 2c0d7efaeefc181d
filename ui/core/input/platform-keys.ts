// The running platform's keys of a trigger row. Every platform name but "macos" gets the Windows
// keys; the name comes from the store's host services.

/** Whether `platform` is the one whose rows use the Mac keys and modifiers. */
export function isMacOS(platform: string): boolean {
  return platform === "macos";
}

/** A row's hotkey string for `platform`. */
export function platformKeys(
  row: { readonly winKeys: string; readonly macKeys: string },
  platform: string,
): string {
  return isMacOS(platform) ? row.macKeys : row.winKeys;
}

/** A mouse row's modifier for `platform`; empty for none. */
export function platformModifier(
  row: { readonly winModifier: string; readonly macModifier: string },
  platform: string,
): string {
  return isMacOS(platform) ? row.macModifier : row.winModifier;
}
