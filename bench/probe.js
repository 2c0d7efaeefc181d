// Runs in the measured page as it is created: notes when rows are first in the page and the
// frame after that has run, and every long task, for the benchmark to read; notes where the
// pointer last moved, and on request when an element first shows; hides the text caret; and
// takes the program's store, where there is one.
(function () {
  "use strict";
  const probe = { rowsPainted: null, longTasks: [], pointer: null, shown: null };
  Object.defineProperty(window, "__BENCH__", { value: probe, enumerable: false });
  try {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries())
        probe.longTasks.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ entryTypes: ["longtask"] });
  } catch (error) {
    probe.longTaskError = String(error);
  }
  const rowSelector = ".columns-container .item, .bench-row";
  const observer = new MutationObserver(() => {
    if (document.querySelector(rowSelector) === null) return;
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => (probe.rowsPainted = Date.now()), 0));
  });
  observer.observe(document, { childList: true, subtree: true });
  // The first frame that shows an element of `selector`, once the frame has run, in `shown`.
  probe.whenShown = (selector) => {
    const seen = () => {
      if (document.querySelector(selector) === null) return false;
      requestAnimationFrame(() => setTimeout(() => (probe.shown = Date.now()), 0));
      return true;
    };
    if (seen()) return;
    const watch = new MutationObserver(() => seen() && watch.disconnect());
    watch.observe(document, { childList: true, subtree: true, attributes: true });
  };
  // Where the pointer last moved, in the page and on the screen, for input given at the X server.
  addEventListener(
    "mousemove",
    ({ clientX, clientY, screenX, screenY }) => (probe.pointer = { clientX, clientY, screenX, screenY }),
    true,
  );
  // The text caret blinks: its turns would count as changes of the screen.
  document.addEventListener("DOMContentLoaded", () => {
    const style = document.createElement("style");
    style.textContent = "* { caret-color: transparent !important; }";
    document.head.appendChild(style);
  });
  // The program's test build hands its store to this hook, as it does to the whole-program tests:
  // the benchmark tells by it when the document is open, which can be after its first rows show.
  window.__TAVELIN_TEST_HARNESS__ = function (api) {
    probe.store = api.store;
  };
})();
