// @vitest-environment jsdom
import { act, cleanup } from "@testing-library/react";
import { runInAction } from "mobx";
import { renderWithStore } from "../core/testing/render";
import { createStore } from "../core/testing/store";
import { HotkeysProvider } from "../core/input/HotkeysProvider";
import { useKeyboardBindings } from "../core/input/keyboard-bindings";
import { buildTree, childNames, idOf } from "../core/testing/tree";
import { useInputHeldWhileLoading } from "./use-input-while-loading";

const path = "/home/me/lists/long.tvl";

function Holder() {
  useInputHeldWhileLoading();
  return (
    <div className="columns-container">
      <div className="column-content">
        <div className="item">
          <span className="item-text" />
          <span className="item-checkbox" />
          <button type="button" className="add-button" />
        </div>
      </div>
      <button className="column-header-print" />
    </div>
  );
}

type Input = readonly [type: string, part: string, init?: KeyboardEventInit & MouseEventInit];

/** A view whose document's first rows show, and the input the page's other listeners saw. */
function loading() {
  vi.useFakeTimers();
  const store = createStore({ open: false });
  runInAction(() => (store.file.loadingFile = path));
  const view = renderWithStore(store, <Holder />);
  const seen: string[] = [];
  const types = ["keydown", "keyup", "mousedown", "mouseup", "click", "dblclick", "contextmenu"];
  const record = (event: Event) =>
    seen.push(`${event.type}${event instanceof KeyboardEvent ? " " + event.key : ""}`);
  for (const type of types) window.addEventListener(type, record);
  onTestFinished(() => {
    for (const type of types) window.removeEventListener(type, record);
    vi.useRealTimers();
    cleanup();
  });
  const give = (...inputs: readonly Input[]) => {
    for (const [type, part, init = {}] of inputs) {
      const target = part === "body" ? document.body : view.container.querySelector(part)!;
      const options = { bubbles: true, cancelable: true, ...init };
      target.dispatchEvent(
        type.startsWith("key") ? new KeyboardEvent(type, options) : new MouseEvent(type, options),
      );
    }
  };
  const open = () => {
    act(() =>
      runInAction(() => {
        store.file.loadingFile = null;
        store.file.currentFile = path;
      }),
    );
    act(() => vi.runAllTimers());
  };
  return { store, seen, give, open };
}

const press = (part: string, init = {}): Input[] => [
  ["mousedown", part, init],
  ["mouseup", part, init],
  ["click", part, init],
];
const key = (name: string, init = {}): Input[] => [
  ["keydown", "body", { key: name, ...init }],
  ["keyup", "body", { key: name, ...init }],
];
const names = (inputs: readonly Input[]) =>
  inputs.map(([type, , init]) => (type.startsWith("key") ? `${type} ${init?.key}` : type));

describe("input given while a document's first rows show", () => {
  it.each<[string, Input[]]>([
    ["a press on a row's text", press(".item-text", { clientX: 5 })],
    ["a press with shift held", [...key("Shift"), ...press(".item-text", { shiftKey: true })]],
    ["the arrow keys", [...key("ArrowDown"), ...key("ArrowRight"), ...key("ArrowUp", { shiftKey: true })]],
    ["Home, End and select all", [...key("Home"), ...key("End"), ...key("a", { ctrlKey: true })]],
  ])("that only selects applies at once: %s", (_, inputs) => {
    const { seen, give } = loading();
    give(...inputs);
    expect(seen).toEqual(names(inputs));
  });

  it.each<[string, Input[]]>([
    ["Space", key(" ")],
    ["a press on the check box", press(".item-checkbox")],
    ["a press on a row's button", press(".add-button")],
    [
      "a right press",
      [
        ["mousedown", ".item-text", { button: 2 }],
        ["contextmenu", ".item-text", { button: 2 }],
      ],
    ],
    ["a double click", [["dblclick", ".item-text", { detail: 2 }]]],
    [
      "Delete, then a press and an arrow behind it",
      [...key("Delete"), ...press(".item-text"), ...key("ArrowDown")],
    ],
  ])(
    "that changes the document waits, with all after it, and comes in order at the open: %s",
    (_, inputs) => {
      const { seen, give, open } = loading();
      give(...inputs);
      expect(seen).toEqual([]);
      open();
      expect(seen).toEqual(names(inputs));
    },
  );

  it("goes with the rows of a document refused at the end", () => {
    const { store, seen, give } = loading();
    give(...key(" "));
    act(() => runInAction(() => (store.file.loadingFile = null)));
    act(() => vi.runAllTimers());
    expect(seen).toEqual([]);
  });

  it("is not held once the document is open, nor outside the rows", () => {
    const { seen, give, open } = loading();
    give(["mousedown", ".column-header-print"]);
    expect(seen).toEqual(["mousedown"]);
    open();
    give(...key(" "), ...press(".item-checkbox"));
    expect(seen).toEqual(["mousedown", ...names([...key(" "), ...press(".item-checkbox")])]);
  });

  describe("keys held that edit", () => {
    function Bound() {
      useKeyboardBindings();
      return <Holder />;
    }

    /** Rows A, B, C of a document whose rest is still read, B selected, the core's keys bound. */
    function editing() {
      vi.useFakeTimers();
      const store = createStore({ open: false });
      buildTree(store, { A: {}, B: {}, C: {} });
      runInAction(() => {
        store.file.loadingFile = path;
        store.ui.selection.replace([idOf("B")]);
      });
      renderWithStore(
        store,
        <HotkeysProvider>
          <Bound />
        </HotkeysProvider>,
      );
      onTestFinished(() => {
        vi.useRealTimers();
        cleanup();
      });
      const give = (...inputs: readonly Input[]) => {
        for (const [type, , init = {}] of inputs)
          document.body.dispatchEvent(new KeyboardEvent(type, { bubbles: true, cancelable: true, ...init }));
      };
      const open = () => {
        act(() =>
          runInAction(() => {
            store.file.loadingFile = null;
            store.file.currentFile = path;
          }),
        );
        act(() => vi.runAllTimers());
      };
      return { store, give, open };
    }

    const typing = (text: string) => [...text].flatMap((letter) => key(letter));
    it.each<[string, Input[], string[], string]>([
      [
        "Insert, letters, Escape",
        [...key("Insert"), ...typing("abc"), ...key("Escape")],
        ["A", "B", "abc", "C"],
        "selection",
      ],
      [
        "Insert and letters, the editing going on",
        [...key("Insert"), ...typing("ab")],
        ["A", "B", "ab", "C"],
        "edition",
      ],
      [
        "Enter, letters, a slip taken back, Escape",
        [...key("Enter"), ...typing(" typo"), ...key("Backspace"), ...typing("ed"), ...key("Escape")],
        ["A", "B typed", "C"],
        "selection",
      ],
      [
        "Insert, letters, Enter in the editor, letters, Escape",
        [...key("Insert"), ...typing("one"), ...key("Enter"), ...typing("two"), ...key("Escape")],
        ["A", "B", "one", "two", "C"],
        "selection",
      ],
    ])("leave the letters in the item edited: %s", (_, inputs, rows, context) => {
      const { store, give, open } = editing();
      give(...inputs);
      expect(childNames(store, "root")).toEqual(["A", "B", "C"]);
      open();
      expect(childNames(store, "root")).toEqual(rows);
      expect(store.ui.context).toBe(context);
    });
  });
});
