import { scrollTopForThumb, thumbOf } from "./scroll-geometry";

describe("the scroll thumb", () => {
  it.each([
    ["content that fits", { viewportHeight: 500, contentHeight: 500, scrollTop: 0 }, null],
    ["a viewport not measured yet", { viewportHeight: 0, contentHeight: 500, scrollTop: 0 }, null],
    ["the top", { viewportHeight: 500, contentHeight: 1000, scrollTop: 0 }, { top: 2, length: 248 }],
    ["the end", { viewportHeight: 500, contentHeight: 1000, scrollTop: 500 }, { top: 250, length: 248 }],
    ["half way", { viewportHeight: 500, contentHeight: 1000, scrollTop: 250 }, { top: 126, length: 248 }],
    [
      "a long list, at least 16 px",
      { viewportHeight: 500, contentHeight: 100000, scrollTop: 0 },
      { top: 2, length: 16 },
    ],
    [
      "an overscroll, kept on the track",
      { viewportHeight: 500, contentHeight: 1000, scrollTop: 900 },
      { top: 250, length: 248 },
    ],
  ])("at %s", (_case, metrics, thumb) => {
    expect(thumbOf(metrics)).toEqual(thumb);
  });

  it.each([
    [2, 0],
    [126, 250],
    [250, 500],
    [-40, 0],
    [400, 500],
  ])("puts the thumb's top at %i for the scroll position %i", (thumbTop, scrollTop) => {
    expect(scrollTopForThumb(thumbTop, { viewportHeight: 500, contentHeight: 1000, scrollTop: 0 })).toBe(
      scrollTop,
    );
  });
});
