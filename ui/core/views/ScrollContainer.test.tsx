// @vitest-environment jsdom
import { act, fireEvent, render } from "@testing-library/react";
import { FakeResizeObserver } from "../testing/resize-observer";
import { ScrollContainer } from "./ScrollContainer";

// jsdom has neither pointer events nor pointer capture; the engine has both.
beforeAll(() => {
  class TestPointerEvent extends MouseEvent {
    readonly pointerId: number;
    constructor(type: string, init: PointerEventInit = {}) {
      super(type, init);
      this.pointerId = init.pointerId ?? 0;
    }
  }
  vi.stubGlobal("PointerEvent", TestPointerEvent);
  HTMLElement.prototype.setPointerCapture = () => {};
});

afterAll(() => vi.unstubAllGlobals());

/** A scroll area whose viewport is 500 px tall over 1000 px of content, as the engine would lay it out. */
function setUp() {
  const view = render(
    <ScrollContainer>
      <p>content</p>
    </ScrollContainer>,
  );
  const viewport = view.container.querySelector<HTMLElement>(".overscroll-contain")!;
  let top = 0;
  Object.defineProperties(viewport, {
    clientHeight: { configurable: true, get: () => 500 },
    scrollHeight: { configurable: true, get: () => 1000 },
    scrollTop: {
      configurable: true,
      get: () => top,
      set: (value: number) => {
        top = Math.min(500, Math.max(0, value));
        fireEvent.scroll(viewport);
      },
    },
  });
  act(() => FakeResizeObserver.report(viewport, 300, 500));
  const bar = () => view.container.querySelector<HTMLElement>(".scroll-bar");
  const thumb = () => view.container.querySelector<HTMLElement>(".scroll-thumb")!;
  bar()!.getBoundingClientRect = () => DOMRect.fromRect({ x: 292, y: 100, width: 8, height: 500 });
  return { viewport, bar, thumb };
}

describe("ScrollContainer", () => {
  it("shows no bar while its content fits", () => {
    const { container } = render(
      <ScrollContainer>
        <p>short</p>
      </ScrollContainer>,
    );
    expect(container.querySelector(".overscroll-contain")!.textContent).toBe("short");
    expect(container.querySelector(".scroll-bar")).toBeNull();
  });

  it("sizes its thumb by the viewport's share and moves it with the scroll", () => {
    const { viewport, thumb } = setUp();
    expect([thumb().style.top, thumb().style.height]).toEqual(["2px", "248px"]);
    act(() => {
      viewport.scrollTop = 250;
    });
    expect(thumb().style.top).toBe("126px");
  });

  it("keeps its thumb while hidden, so that it shows with the column again", () => {
    const { viewport, thumb } = setUp();
    Object.defineProperties(viewport, {
      clientHeight: { configurable: true, get: () => 0 },
      scrollHeight: { configurable: true, get: () => 0 },
    });
    act(() => FakeResizeObserver.report(viewport, 0, 0));
    expect([thumb().style.top, thumb().style.height]).toEqual(["2px", "248px"]);
  });

  it("scrolls by dragging the thumb, by a press beside it and by the wheel over the bar", () => {
    const { viewport, bar } = setUp();
    act(() => {
      fireEvent.pointerDown(bar()!, { button: 0, clientY: 110, pointerId: 1 });
      fireEvent.pointerMove(bar()!, { clientY: 172, pointerId: 1 });
      fireEvent.pointerUp(bar()!, { pointerId: 1 });
    });
    expect(viewport.scrollTop).toBe(125);
    act(() => {
      fireEvent.pointerMove(bar()!, { clientY: 300, pointerId: 1 });
    });
    expect(viewport.scrollTop).toBe(125); // released: moves no longer scroll
    act(() => {
      // The thumb's middle comes under a press at 474 px: its top at 350 of a 248 px track travel.
      fireEvent.pointerDown(bar()!, { button: 0, clientY: 574, pointerId: 1 });
      fireEvent.pointerUp(bar()!, { pointerId: 1 });
    });
    expect(viewport.scrollTop).toBe(500);
    act(() => {
      fireEvent.wheel(bar()!, { deltaY: -3, deltaMode: 1 });
    });
    expect(viewport.scrollTop).toBe(452);
  });
});
