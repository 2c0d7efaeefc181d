// A tooltip drawn by the page, for texts that must not sit in an element's `title`: the error
// reporter names the element of every click and key press with its title, so an item's text there
// would leave in reports. It behaves as the engine's own: shown once the pointer rests on the
// element, gone when the pointer leaves or a button, key or wheel is used.
import { useEffect, useRef, type RefObject } from "react";

/** How long the pointer rests before the tooltip shows, as the engine's own. */
export const tooltipDelay = 500;

const tooltipStyle: Partial<CSSStyleDeclaration> = {
  position: "fixed",
  zIndex: "1000",
  pointerEvents: "none",
  maxWidth: "24rem",
  padding: "0.125rem 0.375rem",
  fontSize: "0.75rem",
  lineHeight: "1rem",
  whiteSpace: "pre-wrap",
  wordBreak: "break-word",
  color: "#1f2937",
  background: "#ffffff",
  border: "1px solid #d1d5db",
  borderRadius: "0.25rem",
  boxShadow: "0 1px 3px #0000002e",
};

// One set of listeners per page serves every element, so drawing many rows costs none.
const texts = new WeakMap<Element, () => string>();
const served = new WeakSet<Document>();
let hovered: Element | null = null;
let timer: ReturnType<typeof setTimeout> | undefined;
let shown: HTMLElement | null = null;

function hide(): void {
  clearTimeout(timer);
  timer = undefined;
  shown?.remove();
  shown = null;
}

function textElementAt(node: EventTarget | null): Element | null {
  for (let element = node as Element | null; element && typeof element.tagName === "string";) {
    if (texts.has(element)) return element;
    element = element.parentElement;
  }
  return null;
}

function show(element: Element, x: number, y: number): void {
  timer = undefined;
  const text = texts.get(element)?.() ?? "";
  const page = element.ownerDocument;
  if (text === "" || page.defaultView === null) return;
  const tooltip = page.createElement("div");
  tooltip.className = "text-tooltip";
  tooltip.setAttribute("role", "tooltip");
  Object.assign(tooltip.style, tooltipStyle);
  tooltip.textContent = text;
  page.body.append(tooltip);
  // Below the pointer, kept inside the window; above it where there is no room below.
  const { innerWidth, innerHeight } = page.defaultView;
  const { width, height } = tooltip.getBoundingClientRect();
  const below = y + 20;
  tooltip.style.left = `${Math.max(0, Math.min(x, innerWidth - width - 4))}px`;
  tooltip.style.top = `${below + height <= innerHeight ? below : Math.max(0, y - height - 4)}px`;
  shown = tooltip;
}

function serve(page: Document): void {
  if (served.has(page)) return;
  served.add(page);
  page.addEventListener(
    "mousemove",
    (event) => {
      const over = textElementAt(event.target);
      if (over !== hovered) {
        hide();
        hovered = over;
      }
      if (over === null || shown !== null) return;
      clearTimeout(timer);
      const { clientX, clientY } = event;
      timer = setTimeout(() => show(over, clientX, clientY), tooltipDelay);
    },
    true,
  );
  page.addEventListener(
    "mouseout",
    (event) => {
      if (event.relatedTarget === null) {
        hide();
        hovered = null;
      }
    },
    true,
  );
  for (const name of ["mousedown", "keydown", "wheel"]) page.addEventListener(name, hide, true);
  page.defaultView?.addEventListener("blur", hide);
}

/**
 * Shows what `text` answers as the tooltip of the element while the pointer rests on it; an empty
 * text, none. It is asked only as the tooltip shows, so a text that changes with every key costs
 * no render.
 */
export function useTextTooltip(element: RefObject<HTMLElement | null>, text: () => string): void {
  const current = useRef(text);
  current.current = text;
  useEffect(() => {
    const target = element.current;
    if (target === null) return;
    texts.set(target, () => current.current());
    serve(target.ownerDocument);
    return () => {
      texts.delete(target);
      if (hovered === target) {
        hide();
        hovered = null;
      }
    };
  }, [element]);
}
