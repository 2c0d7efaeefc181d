// @vitest-environment jsdom
import { act } from "@testing-library/react";
import { runInAction } from "mobx";
import { renderRows, rowOf, startDrag } from "../testing/item-rows";
import { pressedRow } from "../testing/tree";

describe("a dragged row", () => {
  it("dims its ancestors' markers and texts and draws its picture at the pointer", () => {
    const { store, container } = renderRows({ selection: ["B2"], path: ["B", "B2"] });
    act(() => startDrag(store, "B2"));
    const parent = rowOf(container, "B");
    expect(parent.querySelector<HTMLElement>(".item-marker")!.style.opacity).toBe("0.5");
    expect(parent.querySelector<HTMLElement>(".item-text")!.style.cursor).toBe("not-allowed");
    expect(rowOf(container, "A").querySelector<HTMLElement>(".item-marker")!.style.opacity).toBe("1");
    expect(rowOf(container, "B2").dataset.state).toBe("picking");

    const clones = container.querySelectorAll<HTMLElement>(".drag-clone");
    expect(clones).toHaveLength(1);
    const { top, left, width, height } = clones[0].style;
    expect([top, left, width, height]).toEqual(["393px", "295px", "200px", "35px"]);
    expect(clones[0].querySelector(".drag-clone-box > span")!.textContent).toBe("B2");
    expect(clones[0].querySelector(".drag-clone-badge")).toBeNull();
    expect(clones[0].querySelector(".fa-copy")).toBeNull();

    act(() =>
      runInAction(() => store.ui.setMousePosition({ clientX: 310, clientY: 420, pageX: 310, pageY: 420 })),
    );
    expect(container.querySelector<HTMLElement>(".drag-clone")!.style.top).toBe("413px");
  });

  it("counts two dragged items on its badge and shows the copy icon while copying", () => {
    const { store, container } = renderRows({ selection: ["B1", "B2"], path: ["B", "B1"] });
    act(() => startDrag(store, "B2", { isCopy: true }));
    const clone = container.querySelector(".drag-clone")!;
    expect(clone.querySelector(".drag-clone-badge")!.textContent).toBe("2");
    expect(clone.querySelector(".drag-clone-copy .fa-copy.fa-fw")).not.toBeNull();
  });

  it("has no picture before the drag has started or after it ends", () => {
    const { store, container } = renderRows({ selection: ["A"], path: ["A"] });
    act(() => runInAction(() => store.ui.setDragging(pressedRow("A"))));
    expect(container.querySelector(".drag-clone")).toBeNull();
    act(() => startDrag(store, "A"));
    expect(container.querySelector(".drag-clone")).not.toBeNull();
    act(() => runInAction(() => store.ui.setDragging(null)));
    expect(container.querySelector(".drag-clone")).toBeNull();
  });
});
