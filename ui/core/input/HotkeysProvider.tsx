// The hotkey registry of the view tree and its one key-down listener on the document.

import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import type { InteractionContext } from "../state/interaction-state";
import type { Hotkeys } from "./hotkeys";
import { HotkeyRegistry, type HotkeyCallback, type HotkeyOptions } from "./hotkey-registry";

export interface HotkeysContextValue {
  registerHotkey(keys: Hotkeys, callback: HotkeyCallback, options?: HotkeyOptions): () => void;
}

const HotkeysContext = createContext<HotkeysContextValue | null>(null);

const noContext = (): InteractionContext => "none";

/** `context` answers the interaction context at a key-down, for bindings held to their row's. */
export function HotkeysProvider({
  children,
  context = noContext,
}: {
  children?: ReactNode;
  context?: () => InteractionContext;
}) {
  const [registry] = useState(() => new HotkeyRegistry());
  useEffect(() => {
    // Bubbling phase: a handler of the focused element that stops propagation keeps the key.
    const onKeyDown = (event: KeyboardEvent) => registry.dispatch(event, context());
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [registry, context]);
  const value = useMemo<HotkeysContextValue>(
    () => ({ registerHotkey: (keys, callback, options) => registry.register(keys, callback, options) }),
    [registry],
  );
  return <HotkeysContext.Provider value={value}>{children}</HotkeysContext.Provider>;
}

export function useHotkeysContext(): HotkeysContextValue {
  const context = useContext(HotkeysContext);
  if (!context) throw new Error("useHotkeysContext must be used within a HotkeysProvider");
  return context;
}

/**
 * Registers while the calling view is mounted. Keys, callback and options are compared by identity:
 * pass stable values, or every render re-registers.
 */
export function useHotkey(keys: Hotkeys, callback: HotkeyCallback, options?: HotkeyOptions): void {
  const { registerHotkey } = useHotkeysContext();
  useEffect(() => registerHotkey(keys, callback, options), [registerHotkey, keys, callback, options]);
}
