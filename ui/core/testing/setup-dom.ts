// Test set-up for files that run in jsdom: the platform facilities the views rely on.
import { FakeResizeObserver } from "./resize-observer";

if (typeof window !== "undefined" && window.ResizeObserver === undefined)
  window.ResizeObserver = FakeResizeObserver;
