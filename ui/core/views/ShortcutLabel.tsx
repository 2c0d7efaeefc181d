// Key caps of a hotkey: the modifiers in their sorted order, then the key, joined by "+".

import type { CSSProperties } from "react";
import { hotkeyAlternatives, parseHotkey, type Hotkeys } from "../input/hotkeys";
import { isLargeKeyLabel, keyLabel } from "../input/key-labels";

const textColour = "var(--color-app-text2)";

const keyCapStyle: CSSProperties = {
  display: "inline-flex",
  alignItems: "center",
  height: 32,
  border: "none",
  background: "none",
  padding: 0,
  fontFamily:
    'ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, "Liberation Mono", "Courier New", monospace',
  color: textColour,
  boxShadow: "0 1px 3px 0 #0000001a, 0 1px 2px -1px #0000001a",
};

const normalSize: CSSProperties = { fontSize: "0.875rem", lineHeight: "1.25rem" };
const largeSize: CSSProperties = { fontSize: "1.125rem", lineHeight: "1.75rem" };

const rowStyle: CSSProperties = { display: "inline-flex", alignItems: "center" };
const separatorStyle: CSSProperties = { margin: "0 0.125rem", color: textColour };

/** One key cap; `keyName` is a name as the hotkey parser yields it. */
export function KeyLabel({ keyName, isMac }: { keyName: string; isMac: boolean }) {
  const label = keyLabel(keyName, isMac);
  const large = isLargeKeyLabel(label, isMac);
  return <kbd style={{ ...keyCapStyle, ...(large ? largeSize : normalSize) }}>{label}</kbd>;
}

/** The caps of a hotkey; of a list of alternatives only the first is drawn. */
export function ShortcutLabel({ shortcut, isMac = false }: { shortcut: Hotkeys; isMac?: boolean }) {
  const first = hotkeyAlternatives(shortcut)[0];
  if (first === undefined) return null;
  const { modifiers, key } = parseHotkey(first);
  const names: string[] = key === "" ? [...modifiers] : [...modifiers, key];
  return (
    <span style={rowStyle}>
      {names.map((name, index) => (
        <span key={name} style={rowStyle}>
          <KeyLabel keyName={name} isMac={isMac} />
          {index < names.length - 1 && <span style={separatorStyle}>+</span>}
        </span>
      ))}
    </span>
  );
}
