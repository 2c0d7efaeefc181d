// @vitest-environment jsdom
import type { Command, CommandParams } from "../commands/command";
import type { KeyboardTrigger } from "../commands/trigger-table";
import { situations, type Situation } from "../testing/tree";
import type { KeyboardBinding } from "./keyboard-bindings";
import { parseHotkey } from "./hotkeys";
import { editorElement, keyDown, loadUnder, type Loaded } from "../testing/key-bindings";

type Focus = "page" | "editor";

const focuses: Focus[] = ["page", "editor"];

// Keyboard rows that no binding of the core takes, with the reason: their keys are typing, or the
// editor passes them on to a binding that fires while editing.
const reachingAnotherBinding = new Map<string, string | null>([
  ["ChangeTextWithKeyboard", null], // "any" is typing, which the editor keeps as text
  ["CreateChildFromEditWithKeyboard", "CreateChildWithKeyboard"],
]);

// Rows whose command is built from another row: F2 is Enter's second key.
const borrowedTriggers = new Map([["EnterEditWithKeyboardAlt", "EnterEditWithKeyboard"]]);

// Rows whose command is named otherwise than the row: one command selects either end row.
const sharedCommands = new Map([
  ["SelectFirstRowWithKeyboard", "SelectRootRowCommand"],
  ["SelectFirstRowWithHome", "SelectRootRowCommand"],
  ["SelectLastRowWithKeyboard", "SelectRootRowCommand"],
  ["SelectLastRowWithEnd", "SelectRootRowCommand"],
]);

// Rows that cancel a key the browser has no command for: Enter moves the focus into the editor it
// opens, which must not take the same press, and the entry keys act with no row selected, where
// the arrows, Home and End would scroll the page.
const cancelledBeyondBrowserKeys = new Set([
  "EnterEditWithKeyboard",
  "SelectFirstRowWithKeyboard",
  "SelectFirstRowWithHome",
  "SelectLastRowWithKeyboard",
  "SelectLastRowWithEnd",
]);

// Bindings held back while the editor has the focus although their key types nothing there: the
// list's own actions wait for the edit to end.
const heldBackInEditor = new Set([
  "CreateItemWithKeyboard",
  "EnterEditWithKeyboardAlt",
  "OpenPrintDialogWithKeyboard",
  "ToggleHelpWithKeyboard",
]);

/** The command named after a row: "NavigateUpWithKeyboard" names "NavigateUpCommand". */
const commandNamedBy = (row: string) =>
  row.replace(/With(Keyboard|Esc|Home|End|Enter)(Alt)?$/, "") + "Command";

/** Whether the browser acts on the key itself: its shortcuts (a letter with Ctrl or Cmd) and F1. */
function browserActsOn(hotkey: string): boolean {
  const { modifiers, key } = parseHotkey(hotkey);
  const command = modifiers.includes("ctrl") || modifiers.includes("meta");
  return (command && /^[A-Z]$/.test(key)) || key === "F1";
}

const caretKeys = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End"]);
const textShortcuts = new Set(["A", "C", "V", "X", "Y", "Z"]);

/**
 * Whether a key does something to the text in an editable element: typing and deleting, moving
 * the caret (also by words and lines), and the text field's own select-all, clipboard and undo.
 */
function editsText(hotkey: string): boolean {
  const { modifiers, key } = parseHotkey(hotkey);
  const command = modifiers.includes("ctrl") || modifiers.includes("meta");
  if (modifiers.includes("alt")) return false;
  if (!command)
    return key.length === 1 || caretKeys.has(key) || ["Enter", "Delete", "Backspace"].includes(key);
  return textShortcuts.has(key) || caretKeys.has(key) || key === "Delete" || key === "Backspace";
}

/** What a command is, for comparing: its class, its trigger row and its parameters. */
const describeCommand = (command: Command) => ({
  command: command.constructor.name,
  trigger: command.trigger.name,
  params: command.params as CommandParams | undefined,
});

interface Outcome {
  built: ReturnType<typeof describeCommand>[];
  cancelled: boolean;
}

/** Bindings whose callbacks hand their commands to a list, and the command each one builds. */
function recordingBindings(loaded: Loaded) {
  const built: Command[] = [];
  const executor = { executeCommand: (command: Command) => void built.push(command) };
  const core = loaded.keyboardBindings(executor, loaded.platform);
  const all = [...core, ...loaded.entryKeyBindings(executor, loaded.platform)];
  const commandOf = (binding: KeyboardBinding) => {
    built.length = 0;
    binding.callback();
    return built.map(describeCommand);
  };
  return { core, all, commandOf };
}

/** `rule` applied to each binding, by its row's name. */
const byRow = <T,>(bindings: readonly KeyboardBinding[], rule: (binding: KeyboardBinding) => T) =>
  Object.fromEntries(bindings.map((binding) => [binding.row.name, rule(binding)]));

/**
 * Presses `hotkey` once in a store put into `situation`, with the focus on the page or in the
 * editor, and reports what the core's bindings handed to the executor.
 */
function press(loaded: Loaded, hotkey: string, situation: Situation, focus: Focus): Outcome {
  const store = loaded.createStore();
  loaded.buildTree(store, { A: { A1: {} }, B: {} });
  loaded.enterContext(store, situation, "A");
  const { core, commandOf } = recordingBindings(loaded);
  const built: Outcome["built"] = [];
  const registry = new loaded.HotkeyRegistry();
  for (const binding of core) {
    registry.register(binding.keys, () => built.push(...commandOf(binding)), binding.options);
  }
  const target = focus === "page" ? document.body : editorElement();
  const event = keyDown(hotkey);
  Object.defineProperty(event, "target", { value: target });
  registry.dispatch(event);
  return { built, cancelled: event.defaultPrevented };
}

describe.each([
  ["linux", "winKeys"],
  ["macos", "macKeys"],
] as const)("keyboard bindings under the platform %j", (platform, keysColumn) => {
  let loaded: Loaded;
  let bindings: ReturnType<typeof recordingBindings>;
  beforeAll(async () => {
    loaded = await loadUnder(platform);
    bindings = recordingBindings(loaded);
  });

  /** Whether a key does something in the item editor: its own keys, or one acting on text. */
  const editorActsOn = (hotkey: string) =>
    editsText(hotkey) ||
    loaded.editorKeyCandidates(platform).some(({ row }) => loaded.platformKeys(row, platform) === hotkey);

  it("binds every keyboard row once, in the core, the entry keys or the editor, or its keys reach another binding", () => {
    const { core, all } = bindings;
    const takers = new Map<string, string[]>();
    const take = (name: string, by: string) => takers.set(name, [...(takers.get(name) ?? []), by]);
    core.forEach((binding) => take(binding.row.name, "core"));
    all.slice(core.length).forEach((binding) => take(binding.row.name, "entry"));
    loaded.editorKeyCandidates(platform).forEach(({ row }) => take(row.name, "editor"));
    reachingAnotherBinding.forEach((_, name) => take(name, "another binding"));
    const keyboardRows = loaded.triggerRows.filter((row) => row.type === "Keyboard");
    // The rows whose command the core cannot build are the documents' to bind: the file keys.
    const documentRows = keyboardRows.filter(
      (row) => !(row.name in loaded.coreActions) && !takers.has(row.name),
    );
    expect(documentRows.map((row) => row.category)).toEqual(documentRows.map(() => "file_management"));
    const coreRows = keyboardRows.filter((row) => !documentRows.includes(row));
    expect(Object.fromEntries(coreRows.map((row) => [row.name, takers.get(row.name)?.length ?? 0]))).toEqual(
      Object.fromEntries(coreRows.map((row) => [row.name, 1])),
    );
  });

  it("builds each binding's command as the trigger actions do for its row", () => {
    const actions = loaded.coreActions as unknown as Record<string, () => Command>;
    expect(byRow(bindings.all, bindings.commandOf)).toEqual(
      byRow(bindings.all, (binding) => [describeCommand(actions[binding.row.name]())]),
    );
  });

  it("names each binding's command after its row, under its own row but for the listed ones", () => {
    const made = (binding: KeyboardBinding) => {
      const [{ command, trigger }] = bindings.commandOf(binding);
      return { command, trigger };
    };
    expect(byRow(bindings.all, made)).toEqual(
      byRow(bindings.all, ({ row: { name } }) => ({
        command: sharedCommands.get(name) ?? commandNamedBy(name),
        trigger: borrowedTriggers.get(name) ?? name,
      })),
    );
  });

  it("cancels the default of exactly the keys the browser acts on, and of the listed rows", () => {
    expect(byRow(bindings.all, (binding) => binding.options.preventDefault === true)).toEqual(
      byRow(
        bindings.all,
        (binding) => browserActsOn(binding.keys) || cancelledBeyondBrowserKeys.has(binding.row.name),
      ),
    );
  });

  it("fires in the editor only on keys the editor leaves alone, and there unless held back", () => {
    expect(byRow(bindings.core, (binding) => binding.options.enableOnContentEditable === true)).toEqual(
      byRow(
        bindings.core,
        (binding) => !editorActsOn(binding.keys) && !heldBackInEditor.has(binding.row.name),
      ),
    );
  });

  it("holds the entry keys to a document with nothing selected", () => {
    const entry = bindings.all.slice(bindings.core.length);
    expect(byRow(entry, (binding) => [binding.row.context, binding.options.onlyInRowContext])).toEqual(
      byRow(entry, () => ["none", true]),
    );
  });

  it.each(focuses)(
    "in every context, the keys of each core binding build its command alone, focus on the %s",
    (focus) => {
      const outcomes = (outcome: (binding: KeyboardBinding, situation: Situation) => Outcome) =>
        Object.fromEntries(
          bindings.core.flatMap((binding) =>
            situations.map((situation) => [
              `${binding.row.name} / ${situation}`,
              outcome(binding, situation),
            ]),
          ),
        );
      expect(outcomes((binding, situation) => press(loaded, binding.keys, situation, focus))).toEqual(
        outcomes((binding) =>
          focus === "editor" && binding.options.enableOnContentEditable !== true
            ? { built: [], cancelled: false }
            : { built: bindings.commandOf(binding), cancelled: binding.options.preventDefault === true },
        ),
      );
    },
  );

  it.each([...reachingAnotherBinding].map(([name, target]) => [name, target ?? "no binding"]))(
    "in the editor, the keys of %s reach %s",
    (name, target) => {
      const row = loaded.commandMap[name as keyof typeof loaded.commandMap] as KeyboardTrigger;
      const reached = bindings.core.filter((binding) => binding.row.name === target);
      expect(press(loaded, row[keysColumn], "edition", "editor").built).toEqual(
        reached.flatMap(bindings.commandOf),
      );
    },
  );
});

describe("key presses no row names", () => {
  // Modifiers must match exactly, and each platform has only its own keys.
  it.each([
    ["linux", "ctrl+shift+z"],
    ["linux", "meta+z"],
    ["linux", "meta+y"],
    ["linux", "ctrl+shift+arrowdown"],
    ["linux", "alt+arrowdown"],
    ["linux", "ctrl+shift+d"],
    ["macos", "ctrl+z"],
    ["macos", "ctrl+y"],
    ["macos", "meta+y"],
    ["macos", "ctrl+enter"],
    ["macos", "meta+shift+arrowup"],
  ])("under %j, %s runs nothing", async (platform, hotkey) => {
    const loaded = await loadUnder(platform);
    for (const focus of focuses) {
      expect(press(loaded, hotkey, "selection", focus)).toEqual({ built: [], cancelled: false });
    }
  });
});
