// @vitest-environment jsdom
import type { Command } from "../core/commands/command";
import { HotkeyRegistry } from "../core/input/hotkey-registry";
import { createStore } from "../core/testing/store";
import { buildTree, enterContext, situations, type Situation } from "../core/testing/tree";
import { documentActions } from "./document-actions";
import { documentKeyBindings } from "./document-key-bindings";

/** Presses `key` with `modifier` in a store put into `situation`; answers what reached the executor. */
function press(platform: string, modifier: "ctrlKey" | "metaKey", key: string, situation: Situation) {
  const store = createStore();
  buildTree(store, { A: {} });
  enterContext(store, situation, "A");
  const executed: Command[] = [];
  const registry = new HotkeyRegistry();
  const bindings = documentKeyBindings({ executeCommand: (c) => executed.push(c) }, platform);
  for (const { keys, callback, options } of bindings) registry.register(keys, callback, options);
  const event = new KeyboardEvent("keydown", {
    key,
    code: "Key" + key.toUpperCase(),
    [modifier]: true,
    cancelable: true,
  });
  Object.defineProperty(event, "target", { value: document.body });
  registry.dispatch(event, store.ui.context);
  return { executed, cancelled: event.defaultPrevented };
}

describe("the file keys", () => {
  // Each key builds the command of the main menu's entry of the same name.
  const keys = [
    ["n", "NewFileWithKeyboard", documentActions.NewFileWithMouse],
    ["o", "OpenFileWithKeyboard", documentActions.OpenFileWithMouse],
    ["w", "CloseCurrentFileWithKeyboard", documentActions.CloseCurrentFileWithMouse],
  ] as const;

  it.each(keys)(
    "Ctrl+%s runs the main menu's command under %s, only with a row selected",
    (key, row, menu) => {
      for (const [platform, modifier] of [
        ["linux", "ctrlKey"],
        ["macos", "metaKey"],
      ] as const) {
        const outcomes = Object.fromEntries(
          situations.map((situation) => {
            const { executed, cancelled } = press(platform, modifier, key, situation);
            return [
              situation,
              executed.map((command) => [command.constructor.name, command.trigger.name, cancelled]),
            ];
          }),
        );
        const expected = Object.fromEntries(
          situations.map((situation) => [
            situation,
            situation === "selection" ? [[menu().constructor.name, row, true]] : [],
          ]),
        );
        expect(outcomes).toEqual(expected);
      }
    },
  );

  it("opens with the open dialog, as the menu's Open does", () => {
    expect(documentActions.OpenFileWithKeyboard().params).toEqual(documentActions.OpenFileWithMouse().params);
  });
});
