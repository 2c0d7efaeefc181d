// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { runInAction } from "mobx";
import { editorElement, keyDown, loadUnder, type Loaded } from "../testing/key-bindings";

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
