// @vitest-environment jsdom
import { act, cleanup, fireEvent } from "@testing-library/react";
import { runInAction } from "mobx";
import { renderWithStore } from "../testing/render";
import { createStore } from "../testing/store";
import { buildTree, idOf } from "../testing/tree";
import { ColumnsContainer } from "./ColumnsContainer";
import { tooltipDelay } from "./text-tooltip";

const text = "Call Dr Smith about the results";

function setUp() {
  const store = createStore();
  const items = buildTree(store, { Smith: {}, Empty: {} });
  store.transactions.transaction(() => {
    items.Smith.updateText(text);
    items.Empty.updateText("");
  }, store.triggers.ChangeTextWithKeyboard);
  runInAction(() => store.ui.setContainerSize(1400, 800));
  const view = renderWithStore(store, <ColumnsContainer />);
  const editorOf = (name: string) =>
    view.container.querySelector<HTMLElement>(`.item[data-id="${idOf(name)}"] .editor`)!;
  return { store, editor: editorOf("Smith"), emptyEditor: editorOf("Empty") };
}

const tooltip = () => document.querySelector<HTMLElement>(".text-tooltip");

/** Rests the pointer on `element` just short of the delay, then for the rest of it. */
function restOn(element: Element) {
  fireEvent.mouseMove(element, { clientX: 10, clientY: 10 });
  act(() => vi.advanceTimersByTime(tooltipDelay - 1));
  expect(tooltip()).toBeNull();
  act(() => vi.advanceTimersByTime(1));
}

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("an item's tooltip", () => {
  it("holds the item's text, which no attribute of the editor or the elements around it carries", () => {
    const { editor } = setUp();
    for (let element: Element | null = editor; element !== null; element = element.parentElement)
      for (const attribute of element.attributes) expect(attribute.value).not.toContain("Dr Smith");
    restOn(editor);
    expect(tooltip()!.textContent).toBe(text);
    expect(tooltip()!.getAttribute("role")).toBe("tooltip");
  });

  it("shows the text as typed, before it is committed", () => {
    const { editor } = setUp();
    editor.innerText = "Call Dr Jones";
    fireEvent.input(editor);
    restOn(editor);
    expect(tooltip()!.textContent).toBe("Call Dr Jones");
  });

  it("shows none for an empty item", () => {
    const { emptyEditor } = setUp();
    restOn(emptyEditor);
    expect(tooltip()).toBeNull();
  });

  it.each([
    ["a press", (editor: HTMLElement) => fireEvent.mouseDown(editor)],
    ["a key", (editor: HTMLElement) => fireEvent.keyDown(editor, { key: "a" })],
    ["the wheel", (editor: HTMLElement) => fireEvent.wheel(editor)],
    ["the pointer on another element", () => fireEvent.mouseMove(document.body)],
    [
      "the pointer leaving the window",
      (editor: HTMLElement) => fireEvent.mouseOut(editor, { relatedTarget: null }),
    ],
  ])("goes with %s", (_, action) => {
    const { editor } = setUp();
    restOn(editor);
    expect(tooltip()).not.toBeNull();
    action(editor);
    expect(tooltip()).toBeNull();
  });

  it("goes with its editor", () => {
    const { editor } = setUp();
    restOn(editor);
    cleanup();
    expect(tooltip()).toBeNull();
  });
});
