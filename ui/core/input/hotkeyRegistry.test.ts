// @vitest-environment jsdom
import type { KeyPress } from "./hotkeys";
import { HotkeyRegistry, isEditableTarget, type HotkeyOptions } from "./hotkeyRegistry";

const ctrlZ: KeyPress = {
  key: "z",
  code: "KeyZ",
  ctrlKey: true,
  shiftKey: false,
  altKey: false,
  metaKey: false,
};

/** Registers named callbacks; `fired` answers the names a press resolves to, in order. */
function registryWith(...rows: [name: string, hotkey: string | string[], options?: HotkeyOptions][]) {
  const registry = new HotkeyRegistry();
  const names = new Map<() => void, string>();
  const unregister = new Map<string, () => void>();
  const add = (name: string, hotkey: string | string[], options?: HotkeyOptions) => {
    const callback = () => {};
    names.set(callback, name);
    unregister.set(name, registry.register(hotkey, callback, options));
  };
  for (const row of rows) add(...row);
  const fired = (press: KeyPress = ctrlZ, inEditableContent = false) =>
    registry.resolve(press, inEditableContent).map((registration) => names.get(registration.callback));
  return { add, fired, unregister: (name: string) => unregister.get(name)!() };
}

describe("HotkeyRegistry.resolve", () => {
  it("runs registrations under one string in the order they were made", () => {
    expect(registryWith(["first", "ctrl+z"], ["second", "ctrl+z"]).fired()).toEqual(["first", "second"]);
  });

  it("keeps strings that differ in any character apart, and runs both", () => {
    const { fired } = registryWith(["exact", "ctrl+z"], ["alias", "control+z"], ["later", "ctrl+z"]);
    expect(fired()).toEqual(["exact", "later", "alias"]);
  });

  it("registers each alternative and removes them together", () => {
    const { fired, unregister } = registryWith(["cut", ["ctrl+x", "meta+x"]]);
    const metaX = { ...ctrlZ, key: "x", code: "KeyX", ctrlKey: false, metaKey: true };
    expect(fired(metaX)).toEqual(["cut"]);
    expect(fired({ ...metaX, ctrlKey: true, metaKey: false })).toEqual(["cut"]);
    unregister("cut");
    expect(fired(metaX)).toEqual([]);
  });

  it("puts a string whose entry emptied at the end when registered again", () => {
    const { add, fired, unregister } = registryWith(["exact", "ctrl+z"], ["alias", "control+z"]);
    unregister("exact");
    add("exact again", "ctrl+z");
    expect(fired()).toEqual(["alias", "exact again"]);
  });

  it("removes only its own registrations, once", () => {
    const registry = new HotkeyRegistry();
    const callback = vi.fn();
    const removeFirst = registry.register("ctrl+z", callback);
    registry.register("ctrl+z", callback);
    removeFirst();
    removeFirst();
    expect(registry.resolve(ctrlZ, false)).toHaveLength(1);
  });

  it.each<[string, HotkeyOptions | undefined, boolean, string[]]>([
    ["default options, outside editable content", undefined, false, ["binding"]],
    ["default options, in editable content", undefined, true, []],
    ["enabled in editable content, outside it", { enableOnContentEditable: true }, false, ["binding"]],
    ["enabled in editable content, in it", { enableOnContentEditable: true }, true, ["binding"]],
    ["cancelling default, in editable content", { preventDefault: true }, true, []],
  ])("%s", (_, options, inEditableContent, expected) => {
    expect(registryWith(["binding", "ctrl+z", options]).fired(ctrlZ, inEditableContent)).toEqual(expected);
  });
});

describe("isEditableTarget", () => {
  function element(tag: string, contentEditable = false): HTMLElement {
    const node = document.createElement(tag);
    // The DOM here lacks isContentEditable; the web view sets it for an edited element and its children.
    Object.defineProperty(node, "isContentEditable", { value: contentEditable });
    return node;
  }

  it.each<[string, EventTarget | null, boolean]>([
    ["an INPUT", element("input"), true],
    ["a TEXTAREA", element("textarea"), true],
    ["edited content", element("span", true), true],
    ["a SELECT", element("select"), false],
    ["a DIV", element("div"), false],
    ["the document", document, false],
    ["no target", null, false],
  ])("%s: %s", (_, target, expected) => {
    expect(isEditableTarget(target)).toBe(expected);
  });
});

function withRole(role: string): HTMLElement {
  const element = document.createElement("div");
  element.setAttribute("role", role);
  return element;
}

describe("HotkeyRegistry.dispatch", () => {
  function keyDown(target: EventTarget = document.body) {
    const event = new KeyboardEvent("keydown", { key: "z", code: "KeyZ", ctrlKey: true, cancelable: true });
    Object.defineProperty(event, "target", { value: target });
    return event;
  }

  it("cancels the default action before the callback runs", () => {
    const registry = new HotkeyRegistry();
    const event = keyDown();
    let cancelledFirst: boolean | undefined;
    registry.register("ctrl+z", () => (cancelledFirst = event.defaultPrevented), { preventDefault: true });
    registry.dispatch(event);
    expect(cancelledFirst).toBe(true);
  });

  it("leaves the default of a skipped registration alone", () => {
    const registry = new HotkeyRegistry();
    const callback = vi.fn();
    registry.register("ctrl+z", callback, { preventDefault: true });
    const event = keyDown(document.createElement("textarea"));
    registry.dispatch(event);
    expect([callback.mock.calls.length, event.defaultPrevented]).toEqual([0, false]);
  });

  it.each<[string, () => HTMLElement, string, boolean]>([
    ["Space on a button", () => document.createElement("button"), " ", false],
    ["Enter on a button", () => document.createElement("button"), "Enter", false],
    ["Enter on a link", () => document.createElement("a"), "Enter", false],
    ["Space on a menu entry", () => withRole("menuitem"), " ", false],
    ["Space on a check box", () => withRole("checkbox"), " ", false],
    ["Delete on a button", () => document.createElement("button"), "Delete", true],
    ["Space on the page", () => document.body, " ", true],
    ["Enter on a plain element", () => document.createElement("div"), "Enter", true],
  ])("%s reaches the bindings: %j", (_, target, key, reaches) => {
    const registry = new HotkeyRegistry();
    const callback = vi.fn();
    registry.register(["space", "enter", "delete"], callback, { preventDefault: true });
    const event = new KeyboardEvent("keydown", { key, code: key === " " ? "Space" : key, cancelable: true });
    Object.defineProperty(event, "target", { value: target() });
    registry.dispatch(event);
    expect([callback.mock.calls.length, event.defaultPrevented]).toEqual(reaches ? [1, true] : [0, false]);
  });

  it("fires at every auto-repeat", () => {
    const registry = new HotkeyRegistry();
    const callback = vi.fn();
    registry.register("ctrl+z", callback);
    registry.dispatch(keyDown());
    registry.dispatch(keyDown());
    expect(callback).toHaveBeenCalledTimes(2);
  });

  it("ends one event's dispatch at a throwing callback, and handles the next event", () => {
    const registry = new HotkeyRegistry();
    let failures = 1;
    const after = vi.fn();
    registry.register("ctrl+z", () => {
      if (failures-- > 0) throw new Error("command failed");
    });
    registry.register("ctrl+z", after);
    expect(() => registry.dispatch(keyDown())).toThrow("command failed");
    expect(after).not.toHaveBeenCalled();
    registry.dispatch(keyDown());
    expect(after).toHaveBeenCalledTimes(1);
  });
});
