// @vitest-environment jsdom
import { commandMap } from "../commands/trigger-table";
import type { InteractionContext } from "../state/interaction-state";
import type { KeyPress } from "./hotkeys";
import { HotkeyRegistry, isEditableTarget, type HotkeyOptions } from "./hotkey-registry";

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
  const resolve = (
    press: KeyPress = ctrlZ,
    inEditableContent = false,
    context: InteractionContext = "none",
  ) => registry.resolve(press, inEditableContent, context);
  const fired = (
    press: KeyPress = ctrlZ,
    inEditableContent = false,
    context: InteractionContext = "none",
  ) => {
    const resolution = resolve(press, inEditableContent, context);
    return resolution.kind === "found"
      ? resolution.found.map(({ registration }) => names.get(registration.callback))
      : [];
  };
  return { add, fired, resolve, unregister: (name: string) => unregister.get(name)!() };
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
    const resolution = registry.resolve(ctrlZ, false);
    expect(resolution.kind === "found" && resolution.found).toHaveLength(1);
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

  const undoRow = commandMap.UndoWithKeyboard;
  it.each<[InteractionContext, HotkeyOptions, string[]]>([
    ["selection", { row: undoRow, onlyInRowContext: true }, ["undo"]],
    ["dialog", { row: undoRow, onlyInRowContext: true }, []],
    ["edition", { row: undoRow, onlyInRowContext: true }, []],
    ["dialog", { row: undoRow }, ["undo"]],
  ])("in the context %s, a row's binding with %o fires %j", (context, options, expected) => {
    expect(registryWith(["undo", "ctrl+z", options]).fired(ctrlZ, false, context)).toEqual(expected);
  });

  it.each<[string, KeyPress, boolean, InteractionContext, string]>([
    [
      "unbound keys",
      { ...ctrlZ, key: "q", code: "KeyQ" },
      false,
      "selection",
      'no bound key is ctrl+KeyQ ("q")',
    ],
    [
      "editable content",
      ctrlZ,
      true,
      "selection",
      "UndoWithKeyboard does not fire while the focus is in editable content",
    ],
    [
      "another context",
      ctrlZ,
      false,
      "dialog",
      'UndoWithKeyboard fires only in the context "selection", not in "dialog"',
    ],
  ])("says why a key fires nothing: %s", (_, press, inEditableContent, context, reason) => {
    const { resolve } = registryWith(["undo", "ctrl+z", { row: undoRow, onlyInRowContext: true }]);
    expect(resolve(press, inEditableContent, context)).toMatchObject({ kind: "nothing", reason });
  });
});

describe("isEditableTarget", () => {
  function element(tag: string, contentEditable = false): HTMLElement {
    const node = document.createElement(tag);
    // The DOM here lacks isContentEditable; the web view sets it for an edited element and its children.
    Object.defineProperty(node, "isContentEditable", { value: contentEditable });
    return node;
  }

  it.each<[string, boolean, EventTarget | null]>([
    ["an INPUT", true, element("input")],
    ["a TEXTAREA", true, element("textarea")],
    ["edited content", true, element("span", true)],
    ["a SELECT", false, element("select")],
    ["a DIV", false, element("div")],
    ["the document", false, document],
    ["no target", false, null],
  ])("%s: editable is %s", (_, expected, target) => {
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

  it.each<[string, boolean, () => HTMLElement, string]>([
    ["Space on a button", false, () => document.createElement("button"), " "],
    ["Enter on a button", false, () => document.createElement("button"), "Enter"],
    ["Enter on a link", false, () => document.createElement("a"), "Enter"],
    ["Space on a menu entry", false, () => withRole("menuitem"), " "],
    ["Space on a check box", false, () => withRole("checkbox"), " "],
    ["Delete on a button", true, () => document.createElement("button"), "Delete"],
    ["Space on the page", true, () => document.body, " "],
    ["Enter on a plain element", true, () => document.createElement("div"), "Enter"],
  ])("%s reaches the bindings: %s", (_, reaches, target, key) => {
    const registry = new HotkeyRegistry();
    const callback = vi.fn();
    registry.register(["space", "enter", "delete"], callback, { preventDefault: true });
    const event = new KeyboardEvent("keydown", { key, code: key === " " ? "Space" : key, cancelable: true });
    Object.defineProperty(event, "target", { value: target() });
    registry.dispatch(event);
    expect([callback.mock.calls.length, event.defaultPrevented]).toEqual(reaches ? [1, true] : [0, false]);
  });

  it.each<[string, KeyboardEventInit, string | null]>([
    [
      "a binding held back",
      { key: "z", code: "KeyZ", ctrlKey: true },
      'Key runs nothing: UndoWithKeyboard fires only in the context "selection", not in "dialog"',
    ],
    [
      "an unbound shortcut",
      { key: "q", code: "KeyQ", ctrlKey: true },
      'Key runs nothing: no bound key is ctrl+KeyQ ("q")',
    ],
    ["an unbound named key", { key: "F9", code: "F9" }, 'Key runs nothing: no bound key is F9 ("F9")'],
    ["a typed character", { key: "q", code: "KeyQ" }, null],
  ])("leaves a debug line saying why a key fired nothing: %s", (_, init, line) => {
    const debug = vi.spyOn(console, "debug").mockImplementation(() => {});
    const registry = new HotkeyRegistry();
    registry.register("ctrl+z", () => {}, { row: commandMap.UndoWithKeyboard, onlyInRowContext: true });
    registry.dispatch(new KeyboardEvent("keydown", init), "dialog");
    expect(debug.mock.calls).toEqual(line === null ? [] : [[line]]);
    debug.mockRestore();
  });

  it.each<[string, InteractionContext, () => HTMLElement, boolean]>([
    ["in another context", "dialog", () => document.body, true],
    ["in editable content", "selection", () => document.createElement("textarea"), false],
  ])("keeps the key of a binding held back %s from the page: %s", (_, context, target, cancelled) => {
    const registry = new HotkeyRegistry();
    const callback = vi.fn();
    registry.register("ctrl+z", callback, {
      row: commandMap.UndoWithKeyboard,
      onlyInRowContext: true,
      preventDefault: true,
    });
    const event = keyDown(target());
    registry.dispatch(event, context);
    expect([callback.mock.calls.length, event.defaultPrevented]).toEqual([0, cancelled]);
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
