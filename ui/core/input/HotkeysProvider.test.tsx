// @vitest-environment jsdom
import { cleanup, render, renderHook } from "@testing-library/react";
import type { Hotkeys } from "./hotkeys";
import type { HotkeyOptions } from "./hotkey-registry";
import { HotkeysProvider, useHotkey, useHotkeysContext } from "./HotkeysProvider";

afterEach(cleanup);

function Binding(props: { keys: Hotkeys; callback: () => void; options?: HotkeyOptions }) {
  useHotkey(props.keys, props.callback, props.options);
  return null;
}

function pressCtrl(key: string, target: EventTarget = document.body): KeyboardEvent {
  const event = new KeyboardEvent("keydown", {
    key,
    code: `Key${key.toUpperCase()}`,
    ctrlKey: true,
    bubbles: true,
    cancelable: true,
  });
  target.dispatchEvent(event);
  return event;
}

describe("HotkeysProvider", () => {
  // Duplicate fires while editing and cancels the default; undo cancels it only outside editable content.
  const duplicate = vi.fn();
  const undo = vi.fn();
  const duplicateOptions = { preventDefault: true, enableOnContentEditable: true };
  const undoOptions = { preventDefault: true };

  function focusTarget(kind: string): HTMLElement {
    if (kind === "body") return document.body;
    const element = document.body.appendChild(document.createElement(kind === "editor" ? "span" : kind));
    // The DOM here lacks isContentEditable; the web view sets it inside an edited element.
    Object.defineProperty(element, "isContentEditable", { value: kind === "editor" });
    return element;
  }

  beforeEach(() => {
    duplicate.mockReset();
    undo.mockReset();
    render(
      <HotkeysProvider>
        <Binding keys="ctrl+d" callback={duplicate} options={duplicateOptions} />
        <Binding keys="ctrl+z" callback={undo} options={undoOptions} />
      </HotkeysProvider>,
    );
  });

  it.each([
    ["body", true],
    ["select", true],
    ["input", false],
    ["textarea", false],
    ["editor", false],
  ])("in a %s, ordinary shortcuts fire: %s", (kind, fires) => {
    const target = focusTarget(kind);
    const undoEvent = pressCtrl("z", target);
    const duplicateEvent = pressCtrl("d", target);
    expect({
      undo: undo.mock.calls.length,
      undoPrevented: undoEvent.defaultPrevented,
      duplicate: duplicate.mock.calls.length,
      duplicatePrevented: duplicateEvent.defaultPrevented,
    }).toEqual({ undo: fires ? 1 : 0, undoPrevented: fires, duplicate: 1, duplicatePrevented: true });
    if (target !== document.body) target.remove();
  });

  it("does not see a key-down whose propagation a focused element stopped", () => {
    const input = focusTarget("input");
    input.addEventListener("keydown", (event) => event.stopPropagation());
    pressCtrl("d", input);
    expect(duplicate).not.toHaveBeenCalled();
    input.remove();
  });
});

describe("useHotkey", () => {
  it("moves its registration when the keys change", () => {
    const callback = vi.fn();
    const tree = (keys: Hotkeys) => (
      <HotkeysProvider>
        <Binding keys={keys} callback={callback} />
      </HotkeysProvider>
    );
    const { rerender } = render(tree("ctrl+a"));
    rerender(tree("ctrl+b"));
    pressCtrl("a");
    pressCtrl("b");
    expect(callback).toHaveBeenCalledTimes(1);
  });

  it("registers a view's hotkeys only while the view is mounted", () => {
    const callback = vi.fn();
    const tree = (mounted: boolean) => (
      <HotkeysProvider>{mounted && <Binding keys="ctrl+a" callback={callback} />}</HotkeysProvider>
    );
    const { rerender } = render(tree(true));
    rerender(tree(false));
    pressCtrl("a");
    expect(callback).not.toHaveBeenCalled();
  });
});

describe("useHotkeysContext", () => {
  it("fails outside a provider", () => {
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useHotkeysContext())).toThrow(
      "useHotkeysContext must be used within a HotkeysProvider",
    );
    quiet.mockRestore();
  });
});
