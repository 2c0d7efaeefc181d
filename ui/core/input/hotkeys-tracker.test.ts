// @vitest-environment jsdom
import { heldKeyName, HotkeysTracker } from "./hotkeys-tracker";

type Flags = { ctrl?: boolean; shift?: boolean; alt?: boolean; meta?: boolean };
type Step = ["down" | "up", string, Flags?];

function key(code: string, flags: Flags = {}) {
  return {
    code,
    ctrlKey: flags.ctrl ?? false,
    shiftKey: flags.shift ?? false,
    altKey: flags.alt ?? false,
    metaKey: flags.meta ?? false,
  };
}

function trackerAfter(steps: Step[]): HotkeysTracker {
  const tracker = new HotkeysTracker();
  for (const [direction, code, flags] of steps) {
    if (direction === "down") tracker.keyDown(key(code, flags));
    else tracker.keyUp(key(code, flags));
  }
  return tracker;
}

describe("heldKeyName", () => {
  it.each([
    [key("KeyZ", { ctrl: true, shift: true }), "ctrl+shift+KeyZ"],
    [key("ControlLeft", { ctrl: true }), "ctrl+ControlLeft"],
    [key("KeyA", { meta: true, alt: true, shift: true, ctrl: true }), "ctrl+shift+alt+meta+KeyA"],
    [key("ArrowDown"), "ArrowDown"],
  ])("%o is %j", (event, name) => {
    expect(heldKeyName(event)).toBe(name);
  });
});

describe("HotkeysTracker", () => {
  const ctrlDown: Step = ["down", "ControlLeft", { ctrl: true }];
  const ctrlUp: Step = ["up", "ControlLeft"];

  it.each<[string, Step[], string[]]>([
    ["nothing held", [], []],
    ["control held", [ctrlDown], ["ctrl+ControlLeft"]],
    ["control pressed and released", [ctrlDown, ctrlUp], []],
    ["a repeat adds nothing", [ctrlDown, ctrlDown], ["ctrl+ControlLeft"]],
    [
      "a key released with the flags it was pressed with",
      [ctrlDown, ["down", "KeyA", { ctrl: true }], ["up", "KeyA", { ctrl: true }]],
      ["ctrl+ControlLeft"],
    ],
    [
      "releasing control ends the shift pressed under it",
      [ctrlDown, ["down", "ShiftLeft", { ctrl: true, shift: true }], ["up", "ControlLeft", { shift: true }]],
      [],
    ],
    [
      "a key released under other modifiers stays held",
      [
        ["down", "KeyA"],
        ["down", "ShiftLeft", { shift: true }],
        ["up", "KeyA", { shift: true }],
        ["up", "ShiftLeft"],
      ],
      ["KeyA"],
    ],
    [
      "a right-hand modifier releases by its own code",
      [
        ["down", "AltRight", { alt: true }],
        ["down", "MetaLeft", { alt: true, meta: true }],
        ["up", "AltRight", { meta: true }],
      ],
      [],
    ],
    [
      "a modifier recorded without its flag releases by its code",
      [
        ["down", "ShiftLeft"],
        ["up", "ShiftLeft"],
      ],
      [],
    ],
    [
      "releasing meta leaves what was recorded without it",
      [
        ["down", "ArrowDown"],
        ["down", "MetaRight", { meta: true }],
        ["up", "MetaRight"],
      ],
      ["ArrowDown"],
    ],
  ])("%s", (_, steps, held) => {
    expect([...trackerAfter(steps).pressedKeys]).toEqual(held);
  });

  it.each<[string, Step[], string | string[], boolean]>([
    ["ctrl while control is held", [ctrlDown], "ctrl", true],
    ["ctrl after control's release", [ctrlDown, ctrlUp], "ctrl", false],
    ["the key of a hotkey is not consulted", [ctrlDown], "ctrl+a", true],
    [
      "further held modifiers do not matter",
      [ctrlDown, ["down", "ShiftLeft", { ctrl: true, shift: true }]],
      "shift",
      true,
    ],
    ["a modifier that is not held", [ctrlDown], "shift", false],
    ["a hotkey without modifiers", [], "a", true],
    ["every modifier of the hotkey must be held", [ctrlDown], "ctrl+shift+z", false],
    ["any alternative may qualify", [["down", "MetaLeft", { meta: true }]], ["ctrl+x", "meta+x"], true],
    ["no alternative qualifies", [["down", "AltLeft", { alt: true }]], ["ctrl+x", "meta+x"], false],
    [
      "shift after control, held first, is released",
      [ctrlDown, ["down", "ShiftLeft", { ctrl: true, shift: true }], ["up", "ControlLeft", { shift: true }]],
      "shift",
      false,
    ],
    [
      "shift again after its next key-down",
      [
        ctrlDown,
        ["down", "ShiftLeft", { ctrl: true, shift: true }],
        ["up", "ControlLeft", { shift: true }],
        ["down", "ShiftLeft", { shift: true }],
      ],
      "shift",
      true,
    ],
  ])("isHotkeyPressed: %s", (_, steps, hotkey, expected) => {
    expect(trackerAfter(steps).isHotkeyPressed(hotkey)).toBe(expected);
  });

  describe("listening to the window", () => {
    let tracker: HotkeysTracker;
    let stop: () => void;
    beforeEach(() => {
      tracker = new HotkeysTracker();
      stop = tracker.listen(window);
      document.dispatchEvent(
        new KeyboardEvent("keydown", { key: "Control", code: "ControlLeft", ctrlKey: true, bubbles: true }),
      );
    });
    afterEach(() => stop());

    it("records key-downs and key-ups that reach the document", () => {
      const input = document.body.appendChild(document.createElement("input"));
      input.dispatchEvent(
        new KeyboardEvent("keydown", { key: "a", code: "KeyA", ctrlKey: true, bubbles: true }),
      );
      expect([...tracker.pressedKeys]).toEqual(["ctrl+ControlLeft", "ctrl+KeyA"]);
      input.dispatchEvent(new KeyboardEvent("keyup", { key: "Control", code: "ControlLeft", bubbles: true }));
      expect(tracker.isHotkeyPressed("ctrl")).toBe(false);
      input.remove();
    });

    it.each(["blur", "focus"])("forgets every held key when the window gets %s", (type) => {
      window.dispatchEvent(new FocusEvent(type));
      expect(tracker.pressedKeys.size).toBe(0);
      expect(tracker.isHotkeyPressed("ctrl")).toBe(false);
    });

    it("keeps held keys while the focus moves between elements", () => {
      const input = document.body.appendChild(document.createElement("input"));
      input.focus();
      input.blur();
      expect(tracker.isHotkeyPressed("ctrl")).toBe(true);
      input.remove();
    });

    it("stops following once stopped", () => {
      stop();
      window.dispatchEvent(new FocusEvent("blur"));
      expect(tracker.isHotkeyPressed("ctrl")).toBe(true);
    });
  });
});
