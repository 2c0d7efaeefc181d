// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { runInAction } from "mobx";
import type { Command, CommandParams } from "../commands/command";
import type { KeyboardTrigger } from "../commands/trigger-table";
import type { HostTransport } from "../../host/bridge";
import { situations, type Situation } from "../testing/tree";
import { parseHotkey } from "./hotkeys";

// The platform is read once when the modules load, so each platform loads them afresh under a
// fake host ("linux" is this build's platform and gets the Windows keys).
async function loadUnder(platform: string) {
  vi.resetModules();
  const bridge = await import("../../host/bridge");
  const transport: HostTransport = {
    platform,
    invoke: () => Promise.resolve(),
    listen: () => Promise.resolve(() => {}),
  };
  bridge.setHostTransport(transport);
  const [bindings, registry, triggers, fixtures, tree, storeContext, provider, root] = await Promise.all([
    import("./keyboard-bindings"),
    import("./hotkey-registry"),
    import("../commands/trigger-table"),
    import("../testing/store"),
    import("../testing/tree"),
    import("../commands/store-context"),
    import("./HotkeysProvider"),
    import("../../shell/root-store"),
  ]);
  // The platform is taken; without a host, commits start no saves.
  bridge.setHostTransport(undefined);
  return {
    platform,
    ...bindings,
    ...registry,
    ...triggers,
    ...fixtures,
    ...tree,
    ...storeContext,
    ...provider,
    ...root,
  };
}

type Loaded = Awaited<ReturnType<typeof loadUnder>>;
type Focus = "page" | "editor";

const focuses: Focus[] = ["page", "editor"];
const always = situations;

const ENTER: CommandParams = { trigger: "ENTER_SELECTED_ITEM" };

interface BindingExpectation {
  command: string;
  trigger: string;
  /** Absent: built without parameters. */
  params?: CommandParams;
  cancelsDefault: boolean;
  whileEditing: boolean;
  /** Where the command's own test lets it run. */
  runsIn: readonly Situation[];
}

const keys: Situation[] = ["selection"];
const moves: Situation[] = ["selection", "contextmenu"];
const clipboard: Situation[] = ["selection", "contextmenu"];

// Every bound row, in registration order.
// prettier-ignore
const bound: [string, BindingExpectation][] = [
  ["SelectAllWithKeyboard", { command: "SelectAllCommand", trigger: "SelectAllWithKeyboard", cancelsDefault: true, whileEditing: false, runsIn: keys }],
  ["UndoWithKeyboard", { command: "UndoCommand", trigger: "UndoWithKeyboard", cancelsDefault: true, whileEditing: false, runsIn: always }],
  ["RedoWithKeyboard", { command: "RedoCommand", trigger: "RedoWithKeyboard", cancelsDefault: true, whileEditing: false, runsIn: always }],
  ["SelectFirstWithKeyboard", { command: "SelectFirstCommand", trigger: "SelectFirstWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: keys }],
  ["SelectLastWithKeyboard", { command: "SelectLastCommand", trigger: "SelectLastWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: keys }],
  ["DeleteWithKeyboard", { command: "DeleteCommand", trigger: "DeleteWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: moves }],
  ["ToggleFinishedWithKeyboard", { command: "ToggleFinishedCommand", trigger: "ToggleFinishedWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: keys }],
  ["NavigateDownWithKeyboard", { command: "NavigateDownCommand", trigger: "NavigateDownWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: keys }],
  ["NavigateUpWithKeyboard", { command: "NavigateUpCommand", trigger: "NavigateUpWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: keys }],
  ["NavigateRightWithKeyboard", { command: "NavigateRightCommand", trigger: "NavigateRightWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: keys }],
  ["NavigateLeftWithKeyboard", { command: "NavigateLeftCommand", trigger: "NavigateLeftWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: keys }],
  ["ExtendSelectionDownWithKeyboard", { command: "ExtendSelectionDownCommand", trigger: "ExtendSelectionDownWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: keys }],
  ["ExtendSelectionUpWithKeyboard", { command: "ExtendSelectionUpCommand", trigger: "ExtendSelectionUpWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: keys }],
  ["CancelDragWithEsc", { command: "CancelDragCommand", trigger: "CancelDragWithEsc", cancelsDefault: false, whileEditing: false, runsIn: ["drag", "selection"] }],
  ["MoveSelectionUpWithKeyboard", { command: "MoveSelectionUpCommand", trigger: "MoveSelectionUpWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: moves }],
  ["MoveSelectionDownWithKeyboard", { command: "MoveSelectionDownCommand", trigger: "MoveSelectionDownWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: moves }],
  ["MoveSelectionFirstWithKeyboard", { command: "MoveSelectionFirstCommand", trigger: "MoveSelectionFirstWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: moves }],
  ["MoveSelectionLastWithKeyboard", { command: "MoveSelectionLastCommand", trigger: "MoveSelectionLastWithKeyboard", cancelsDefault: false, whileEditing: false, runsIn: moves }],
  ["EnterEditWithKeyboard", { command: "EnterEditCommand", trigger: "EnterEditWithKeyboard", params: ENTER, cancelsDefault: true, whileEditing: false, runsIn: ["selection", "contextmenu", "none"] }],
  ["EnterEditWithKeyboardAlt", { command: "EnterEditCommand", trigger: "EnterEditWithKeyboard", params: ENTER, cancelsDefault: false, whileEditing: false, runsIn: ["selection", "contextmenu", "none"] }],
  ["CreateItemWithKeyboard", { command: "CreateItemCommand", trigger: "CreateItemWithKeyboard", params: {}, cancelsDefault: false, whileEditing: false, runsIn: ["selection", "edition", "contextmenu"] }],
  ["CreateChildWithKeyboard", { command: "CreateChildCommand", trigger: "CreateChildWithKeyboard", params: {}, cancelsDefault: false, whileEditing: true, runsIn: ["selection", "edition", "contextmenu"] }],
  ["DuplicateSelectionWithKeyboard", { command: "DuplicateSelectionCommand", trigger: "DuplicateSelectionWithKeyboard", cancelsDefault: true, whileEditing: true, runsIn: ["selection", "edition", "contextmenu"] }],
  ["CopyWithKeyboard", { command: "CopyCommand", trigger: "CopyWithKeyboard", cancelsDefault: true, whileEditing: false, runsIn: clipboard }],
  ["PasteWithKeyboard", { command: "PasteCommand", trigger: "PasteWithKeyboard", params: {}, cancelsDefault: true, whileEditing: false, runsIn: ["selection", "edition", "contextmenu"] }],
  ["CutWithKeyboard", { command: "CutCommand", trigger: "CutWithKeyboard", cancelsDefault: true, whileEditing: false, runsIn: clipboard }],
  ["OpenPrintDialogWithKeyboard", { command: "OpenPrintDialogCommand", trigger: "OpenPrintDialogWithKeyboard", params: {}, cancelsDefault: true, whileEditing: false, runsIn: ["none", "selection", "contextmenu"] }],
  ["ToggleHelpWithKeyboard", { command: "ToggleHelpCommand", trigger: "ToggleHelpWithKeyboard", cancelsDefault: true, whileEditing: false, runsIn: ["none", "selection", "edition", "drag", "contextmenu", "dialog"] }],
];

// The keyboard rows without a binding of the core, and the binding their keys reach instead, if
// any (the documents bind the file keys, the entry keys have bindings of their own).
const unbound: [string, string | null][] = [
  ["ChangeTextWithKeyboard", null],
  ["CreateItemFromEditWithKeyboard", "EnterEditWithKeyboard"],
  ["CreateChildFromEditWithKeyboard", "CreateChildWithKeyboard"],
  ["ExitEditWithKeyboard", "CancelDragWithEsc"],
  ["ChangeEditCaretUpWithKeyboard", "NavigateUpWithKeyboard"],
  ["ChangeEditCaretDownWithKeyboard", "NavigateDownWithKeyboard"],
  ["SelectFirstRowWithKeyboard", "NavigateDownWithKeyboard"],
  ["SelectFirstRowWithHome", "SelectFirstWithKeyboard"],
  ["SelectLastRowWithKeyboard", "NavigateUpWithKeyboard"],
  ["SelectLastRowWithEnd", "SelectLastWithKeyboard"],
  ["CreateFirstItemWithKeyboard", "CreateItemWithKeyboard"],
  ["CreateFirstItemWithEnter", "EnterEditWithKeyboard"],
  ["CloseCurrentFileWithKeyboard", null],
  ["NewFileWithKeyboard", null],
  ["OpenFileWithKeyboard", null],
];

const bindingOf = new Map<string, BindingExpectation>(bound);
const reachedBy = new Map<string, string | null>([
  ...bound.map(([name]) => [name, name] as const),
  ...unbound,
]);

/** A key-down as the web view sends it for a hotkey string, on the focused element. */
function keyDown(hotkey: string, repeat = false): KeyboardEvent {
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

function editorElement(): HTMLElement {
  const element = document.createElement("span");
  // The DOM here lacks isContentEditable; the web view sets it inside the item editor.
  Object.defineProperty(element, "isContentEditable", { value: true });
  return element;
}

interface Built {
  command: string;
  trigger: string;
  params: CommandParams | undefined;
  runs: boolean;
}

interface Outcome {
  built: Built[];
  cancelled: boolean;
}

function expectedOutcome(pressed: string, situation: Situation, focus: Focus): Outcome {
  const name = reachedBy.get(pressed);
  if (name === undefined) throw new Error("no expectation for the keyboard row " + pressed);
  const binding = name === null ? undefined : bindingOf.get(name)!;
  if (binding === undefined || (focus === "editor" && !binding.whileEditing)) {
    return { built: [], cancelled: false };
  }
  const { command, trigger, params, cancelsDefault, runsIn } = binding;
  return {
    built: [{ command, trigger, params, runs: runsIn.includes(situation) }],
    cancelled: cancelsDefault,
  };
}

/**
 * Presses `hotkey` once in a store put into `situation`, with the focus on the page or in the
 * editor, and reports what the bindings handed to the executor and whether it would run there.
 */
function press(loaded: Loaded, hotkey: string, situation: Situation, focus: Focus): Outcome {
  const store = loaded.createStore();
  loaded.buildTree(store, { A: { A1: {} }, B: {} });
  // One step to undo and one to redo, so both commands have something to do.
  loaded.addItems(store, { id: loaded.testId("u", 1), parent_id: "root", position: "b0", text: "u1" });
  loaded.addItems(store, { id: loaded.testId("u", 2), parent_id: "root", position: "b1", text: "u2" });
  store.transactions.undo();
  loaded.enterContext(store, situation, "A");
  const built: Built[] = [];
  const executor = {
    executeCommand(command: Command) {
      built.push({
        command: command.constructor.name,
        trigger: command.trigger.name,
        params: command.params,
        runs: command.canExecute(store),
      });
    },
  };
  const registry = new loaded.HotkeyRegistry();
  for (const binding of loaded.keyboardBindings(executor, loaded.platform)) {
    registry.register(binding.keys, binding.callback, binding.options);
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
  beforeAll(async () => {
    loaded = await loadUnder(platform);
  });

  it("binds the rows in table order", () => {
    const names = loaded
      .keyboardBindings({ executeCommand: () => {} }, platform)
      .map((binding) => binding.row.name);
    expect(names).toEqual(bound.map(([name]) => name));
  });

  it("has an expectation for every keyboard row of the trigger table", () => {
    const keyboardRows = loaded.triggerRows.filter((row) => row.type === "Keyboard").map((row) => row.name);
    expect(keyboardRows.slice().sort()).toEqual([...reachedBy.keys()].sort());
  });

  const keyboardRowNames = [...bound.map(([name]) => name), ...unbound.map(([name]) => name)];

  it.each(keyboardRowNames)("the keys of %s, in every context, on the page and in the editor", (name) => {
    const row = loaded.commandMap[name as keyof typeof loaded.commandMap] as KeyboardTrigger;
    const hotkey = row[keysColumn];
    const cells = (outcome: (situation: Situation, focus: Focus) => Outcome) =>
      Object.fromEntries(
        situations.flatMap((situation) =>
          focuses.map((focus) => [`${situation} / ${focus}`, outcome(situation, focus)]),
        ),
      );
    expect(cells((situation, focus) => press(loaded, hotkey, situation, focus))).toEqual(
      cells((situation, focus) => expectedOutcome(name, situation, focus)),
    );
  });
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

describe("useKeyboardBindings", () => {
  let loaded: Loaded;
  let store: ReturnType<Loaded["rootStore"]>;

  function Bindings() {
    loaded.useKeyboardBindings();
    return null;
  }

  function mount() {
    const { StoreProvider, HotkeysProvider } = loaded;
    return render(
      <StoreProvider>
        <HotkeysProvider>
          <Bindings />
        </HotkeysProvider>
      </StoreProvider>,
    );
  }

  function pressOn(target: HTMLElement, hotkey: string, repeat = false): KeyboardEvent {
    const event = keyDown(hotkey, repeat);
    act(() => void target.dispatchEvent(event));
    return event;
  }

  beforeEach(async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    loaded = await loadUnder("linux");
    const { rootStore, documentPath, buildTree, arrange } = loaded;
    store = rootStore();
    runInAction(() => (store.file.currentFile = documentPath));
    buildTree(store, { A: { A1: {} }, B: {}, C: {} });
    arrange(store, { selection: ["A"], path: ["A"] });
  });

  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    document.body.replaceChildren();
  });

  it("runs the key's command on the store: the selection moves and an item is created", () => {
    mount();
    pressOn(document.body, "arrowdown");
    expect(loaded.selectionAndPath(store)).toEqual({ selection: ["B"], path: ["B"] });
    pressOn(document.body, "insert");
    act(() => void vi.runAllTimers());
    expect(loaded.childNames(store, "root")).toEqual(["A", "B", "", "C"]);
    expect(store.ui.editingItemId).toBe(store.ui.selection[0]);
  });

  it("in the editor, creates a child of the edited item and duplicates it at every repeat", async () => {
    mount();
    loaded.arrange(store, { selection: ["A"], path: ["A"], editing: "A" });
    const editor = document.body.appendChild(editorElement());
    const undo = pressOn(editor, "ctrl+z");
    pressOn(editor, "ctrl+enter");
    expect(loaded.childNames(store, "A")).toEqual(["A1", ""]);
    act(() => void vi.runAllTimers());
    loaded.arrange(store, { selection: ["A"], path: ["A"], editing: "A" });
    const duplicate = pressOn(editor, "ctrl+d");
    pressOn(editor, "ctrl+d", true);
    // A copy commits once its last slice is in; the repeat's copy waits for that.
    await act(() => vi.runAllTimersAsync());
    expect(loaded.childNames(store, "root")).toEqual(["A", "A", "A", "B", "C"]);
    expect([undo.defaultPrevented, duplicate.defaultPrevented]).toEqual([false, true]);
  });

  it("registers once for the view's life and not after it", () => {
    const register = vi.spyOn(loaded.HotkeyRegistry.prototype, "register");
    const view = mount();
    view.rerender(
      <loaded.StoreProvider>
        <loaded.HotkeysProvider>
          <Bindings />
        </loaded.HotkeysProvider>
      </loaded.StoreProvider>,
    );
    expect(register).toHaveBeenCalledTimes(
      loaded.keyboardBindings({ executeCommand: () => {} }, "linux").length,
    );
    register.mockRestore();
    view.unmount();
    pressOn(document.body, "arrowdown");
    expect(loaded.selectionAndPath(store).selection).toEqual(["A"]);
  });
});
