// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import type { Hotkeys } from "../input/hotkeys";
import { ShortcutLabel } from "./ShortcutLabel";

afterEach(cleanup);

/** The caps as drawn, a large one marked with "*", each followed by its separator, if any. */
function drawn(shortcut: Hotkeys, isMac?: boolean): string {
  const { container } = render(<ShortcutLabel shortcut={shortcut} isMac={isMac} />);
  const row = container.firstElementChild;
  if (!row) return "";
  return [...row.children]
    .map((group) => {
      const cap = group.querySelector("kbd")!;
      const large = cap.style.fontSize === "1.125rem";
      const separator = group.children.length > 1 ? group.children[1].textContent : "";
      return cap.textContent + (large ? "*" : "") + (separator ? ` ${separator} ` : "");
    })
    .join("");
}

describe("ShortcutLabel", () => {
  it.each<[Hotkeys, string]>([
    ["ctrl+a", "Ctrl + A"],
    ["shift+arrowup", "Shift + ↑"],
    ["ctrl+enter", "Ctrl + Enter"],
    ["ctrl+y", "Ctrl + Y"],
    ["shift+ctrl+d", "Ctrl + Shift + D"],
    ["meta+shift+z", "Win + Shift + Z"],
    ["alt+tab", "Alt + Tab"],
    ["delete", "Del"],
    ["del", "Del"],
    ["space", "Space"],
    ["esc", "Esc"],
    ["escape", "Esc"],
    ["return", "Enter"],
    ["up", "↑"],
    ["arrowdown", "↓"],
    ["arrowleft", "←"],
    ["arrowright", "→"],
    ["pageup", "Page Up"],
    ["pagedown", "Page Down"],
    ["home", "Home"],
    ["end", "End"],
    ["insert", "INSERT"],
    ["f2", "F2"],
    ["F1", "F1"],
    ["any", "ANY"],
    ["capslock", "Caps Lock"],
    ["ctrl+shift", "Ctrl + Shift"],
    ["ctrl++", "Ctrl"],
    [["ctrl+x", "meta+x"], "Ctrl + X"],
    [[], ""],
  ])("on Windows, %j draws %j", (shortcut, caps) => {
    expect(drawn(shortcut)).toBe(caps);
  });

  it.each<[Hotkeys, string]>([
    ["meta+a", "⌘* + A"],
    ["meta+shift+z", "⌘* + ⇧ + Z"],
    ["meta+enter", "⌘* + ↵*"],
    ["ctrl+alt+delete", "⌥ + ⌃ + ⌫*"],
    ["esc", "⎋*"],
    ["escape", "⎋*"],
    ["return", "↵*"],
    ["enter", "↵*"],
    ["up", "↑*"],
    ["arrowup", "↑*"],
    ["space", "␣*"],
    ["tab", "⇥*"],
    ["pageup", "⇞*"],
    ["home", "↖*"],
    ["end", "↘*"],
    ["insert", "INSERT"],
    ["f2", "F2"],
    ["any", "ANY"],
    ["meta+shift", "⌘* + ⇧"],
    [["meta+c", "ctrl+c"], "⌘* + C"],
  ])("on macOS, %j draws %j", (shortcut, caps) => {
    expect(drawn(shortcut, true)).toBe(caps);
  });

  it("draws small caps and separators in the secondary text colour", () => {
    const { container } = render(<ShortcutLabel shortcut="ctrl+a" />);
    const cap = container.querySelector("kbd")!;
    const separator = cap.nextElementSibling as HTMLElement;
    expect({
      cap: [cap.style.fontSize, cap.style.lineHeight, cap.style.height, cap.style.color],
      separator: [separator.style.margin, separator.style.color],
    }).toEqual({
      cap: ["0.875rem", "1.25rem", "32px", "var(--color-app-text2)"],
      separator: ["0px 0.125rem", "var(--color-app-text2)"],
    });
  });

  it("draws large caps at the larger size", () => {
    const { container } = render(<ShortcutLabel shortcut="enter" isMac />);
    const cap = container.querySelector("kbd")!;
    expect([cap.style.fontSize, cap.style.lineHeight]).toEqual(["1.125rem", "1.75rem"]);
  });
});
