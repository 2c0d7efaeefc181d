// The key bindings' modules loaded under a chosen platform, and key presses as the web view sends
// them.
import type { HostTransport } from "../../host/bridge";
import { parseHotkey } from "../input/hotkeys";

// The platform is read once when the modules load, so each platform loads them afresh under a
// fake host ("linux" is this build's platform and gets the Windows keys).
export async function loadUnder(platform: string) {
  vi.resetModules();
  const bridge = await import("../../host/bridge");
  const transport: HostTransport = {
    platform,
    invoke: () => Promise.resolve(),
    listen: () => Promise.resolve(() => {}),
  };
  bridge.setHostTransport(transport);
  const [bindings, entry, actions, keys, registry, triggers, fixtures, tree, storeContext, provider, root] =
    await Promise.all([
      import("../input/keyboard-bindings"),
      import("../input/entry-key-bindings"),
      import("../commands/trigger-actions"),
      import("../input/platform-keys"),
      import("../input/hotkey-registry"),
      import("../commands/trigger-table"),
      import("./store"),
      import("./tree"),
      import("../commands/store-context"),
      import("../input/HotkeysProvider"),
      import("../../shell/root-store"),
    ]);
  // The platform is taken; without a host, commits start no saves.
  bridge.setHostTransport(undefined);
  return {
    platform,
    ...bindings,
    ...entry,
    ...actions,
    ...keys,
    ...registry,
    ...triggers,
    ...fixtures,
    ...tree,
    ...storeContext,
    ...provider,
    ...root,
  };
}

export type Loaded = Awaited<ReturnType<typeof loadUnder>>;

/** A key-down as the web view sends it for a hotkey string, on the focused element. */
export function keyDown(hotkey: string, repeat = false): KeyboardEvent {
  const { modifiers, key } = parseHotkey(hotkey);
  const shift = modifiers.includes("shift");
  // A letter reads in the case the shift key gives it; "any" stands for typing a letter.
  const value = key === "any" ? "a" : key.length === 1 ? (shift ? key : key.toLowerCase()) : key;
  return new KeyboardEvent("keydown", {
    key: value,
    code: value.length === 1 && /[a-z]/i.test(value) ? "Key" + value.toUpperCase() : value,
    ctrlKey: modifiers.includes("ctrl"),
    shiftKey: shift,
    altKey: modifiers.includes("alt"),
    metaKey: modifiers.includes("meta"),
    repeat,
    bubbles: true,
    cancelable: true,
  });
}

export function editorElement(): HTMLElement {
  const element = document.createElement("span");
  // The DOM here lacks isContentEditable; the web view sets it inside the item editor.
  Object.defineProperty(element, "isContentEditable", { value: true });
  return element;
}
