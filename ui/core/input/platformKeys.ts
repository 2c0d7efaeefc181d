// The running platform's keys of a trigger row. The platform name is fixed for the run, and every
// name but "macos" gets the Windows keys.

import { hostPlatform } from "../../host/bridge";

export const isMacOS: boolean = hostPlatform() === "macos";

/** A row's hotkey string for the running platform. */
export function platformKeys(row: { readonly winKeys: string; readonly macKeys: string }): string {
  return isMacOS ? row.macKeys : row.winKeys;
}

/** A mouse row's modifier for the running platform; empty for none. */
export function platformModifier(row: {
  readonly winModifier: string;
  readonly macModifier: string;
}): string {
  return isMacOS ? row.macModifier : row.winModifier;
}
