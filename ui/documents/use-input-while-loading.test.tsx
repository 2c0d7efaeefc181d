// @vitest-environment jsdom
import { act, cleanup } from "@testing-library/react";
import { runInAction } from "mobx";
import { renderWithStore } from "../core/testing/render";
import { createStore } from "../core/testing/store";
import { useInputHeldWhileLoading } from "./use-input-while-loading";

const path = "/home/me/lists/long.tvl";

function Holder() {
  useInputHeldWhileLoading();
  return (
    <div className="columns-container">
      <div className="column-content">
        <div className="item" />
      </div>
      <button className="column-header-print" />
    </div>
  );
}

/** A view whose document's first rows show, and the input the page's other listeners saw. */
function loading() {
  vi.useFakeTimers();
  const store = createStore({ open: false });
  runInAction(() => (store.file.loadingFile = path));
  const view = renderWithStore(store, <Holder />);
  const seen: string[] = [];
  const record = (event: Event) =>
    seen.push(`${event.type}${event instanceof KeyboardEvent ? " " + event.key : ""}`);
  for (const type of ["keydown", "keyup", "mousedown", "mouseup"]) window.addEventListener(type, record);
  onTestFinished(() => {
    for (const type of ["keydown", "keyup", "mousedown", "mouseup"]) window.removeEventListener(type, record);
    vi.useRealTimers();
    cleanup();
  });
  const row = view.container.querySelector(".item")!;
  const give = () => {
    row.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, clientX: 5 }));
    row.dispatchEvent(new MouseEvent("mouseup", { bubbles: true, cancelable: true }));
    document.body.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, key: " " }));
    document.body.dispatchEvent(new KeyboardEvent("keyup", { bubbles: true, cancelable: true, key: " " }));
  };
  return { store, view, seen, give };
}

const given = ["mousedown", "mouseup", "keydown  ", "keyup  "];

describe("input given while a document's first rows show", () => {
  it("waits, and is given again in order once the document is open", () => {
    const { store, seen, give } = loading();
    give();
    expect(seen).toEqual([]);
    act(() =>
      runInAction(() => {
        store.file.loadingFile = null;
        store.file.currentFile = path;
      }),
    );
    act(() => vi.runAllTimers());
    expect(seen).toEqual(given);
  });

  it("goes with the rows of a document refused at the end", () => {
    const { store, seen, give } = loading();
    give();
    act(() => runInAction(() => (store.file.loadingFile = null)));
    act(() => vi.runAllTimers());
    expect(seen).toEqual([]);
  });

  it("is not held once the document is open, nor outside the rows", () => {
    const { store, view, seen, give } = loading();
    view.container
      .querySelector(".column-header-print")!
      .dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    expect(seen).toEqual(["mousedown"]);
    act(() =>
      runInAction(() => {
        store.file.loadingFile = null;
        store.file.currentFile = path;
      }),
    );
    give();
    expect(seen).toEqual(["mousedown", ...given]);
  });
});
