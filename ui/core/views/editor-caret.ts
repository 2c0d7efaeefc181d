// The item editor's caret: where it is, which line it is on, and where to put it. These read
// the web view's selection and layout boxes; offsets count UTF-16 code units.

/** The caret is on the first (last) line when its box lies this close to the element's top (bottom). */
export const LINE_TOLERANCE = 10;

function contentsRange(element: HTMLElement): Range {
  const range = element.ownerDocument.createRange();
  range.selectNodeContents(element);
  return range;
}

function selectionRange(element: HTMLElement): Range | undefined {
  const selection = element.ownerDocument.getSelection();
  return selection !== null && selection.rangeCount > 0 ? selection.getRangeAt(0) : undefined;
}

function textLength(element: HTMLElement): number {
  return element.textContent?.length ?? 0;
}

/** The element's first child when it is a text run. */
function firstTextRun(element: HTMLElement): Text | undefined {
  const first = element.firstChild;
  return first !== null && first.nodeType === Node.TEXT_NODE ? (first as Text) : undefined;
}

/** Characters of the element's text before a point; 0 for a point outside the element. */
function charactersBefore(element: HTMLElement, node: Node, offset: number): number {
  if (!element.contains(node)) return 0;
  const range = element.ownerDocument.createRange();
  range.setStart(element, 0);
  range.setEnd(node, offset);
  return range.toString().length;
}

function collapseSelectionAt(node: Node, offset: number): void {
  const range = node.ownerDocument!.createRange();
  range.setStart(node, offset);
  range.collapse(true);
  const selection = node.ownerDocument!.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
}

/** Focuses at once; the caret is set at the next animation frame, once the row is laid out. */
function focusThenPlace(element: HTMLElement, place: () => void): void {
  element.focus();
  element.ownerDocument.defaultView?.requestAnimationFrame(place);
}

export function isSingleLine(element: HTMLElement): boolean {
  return contentsRange(element).getClientRects().length <= 1;
}

/** Characters of the text before the start of the selection; 0 without a selection. */
export function getCaretOffset(element: HTMLElement): number {
  const range = selectionRange(element);
  return range === undefined ? 0 : charactersBefore(element, range.startContainer, range.startOffset);
}

/**
 * The caret's column, estimated from widths as if all characters were equally wide; the whole
 * text length when the caret is at the end, so that moving on lands at the end too.
 */
export function getCaretColumn(element: HTMLElement): number {
  const range = selectionRange(element);
  if (range === undefined || !element.hasChildNodes()) return 0;
  const length = textLength(element);
  const contents = contentsRange(element);
  if (charactersBefore(element, range.endContainer, range.endOffset) === length) {
    return contents.getClientRects().length === 0 ? 0 : length;
  }
  const before = element.ownerDocument.createRange();
  before.setStart(element, 0);
  before.setEnd(range.endContainer, range.endOffset);
  const width = contents.getBoundingClientRect().width;
  if (length === 0 || width === 0) return 0;
  return Math.floor((length * before.getBoundingClientRect().width) / width + 0.5);
}

export function isCaretOnFirstLine(element: HTMLElement): boolean {
  const range = selectionRange(element);
  if (range === undefined) return false;
  if (isSingleLine(element) || getCaretOffset(element) === 0) return true;
  const box = range.getClientRects()[0];
  if (box === undefined) return false;
  return Math.abs(box.top - element.getBoundingClientRect().top) < LINE_TOLERANCE;
}

export function isCaretOnLastLine(element: HTMLElement): boolean {
  const range = selectionRange(element);
  if (range === undefined) return false;
  if (isSingleLine(element) || getCaretOffset(element) === textLength(element)) return true;
  const boxes = range.getClientRects();
  const box = boxes[boxes.length - 1];
  if (box === undefined) return false;
  return Math.abs(box.bottom - element.getBoundingClientRect().bottom) < LINE_TOLERANCE;
}

/** The selection as character offsets into an element's text. */
export interface CaretOffsets {
  readonly start: number;
  readonly end: number;
}

/** Whether the selection lies in the element. */
export function selectionInside(element: HTMLElement): boolean {
  const range = selectionRange(element);
  return range !== undefined && element.contains(range.commonAncestorContainer);
}

export function caretOffsets(element: HTMLElement): CaretOffsets {
  const range = selectionRange(element);
  if (range === undefined) return { start: 0, end: 0 };
  return {
    start: charactersBefore(element, range.startContainer, range.startOffset),
    end: charactersBefore(element, range.endContainer, range.endOffset),
  };
}

/** The text run and offset in it `offset` characters into the element's text; its end when longer. */
function pointAt(element: HTMLElement, offset: number): [Node, number] {
  const walker = element.ownerDocument.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  let left = offset;
  let last: Text | null = null;
  for (let node = walker.nextNode() as Text | null; node !== null; node = walker.nextNode() as Text | null) {
    if (left <= node.length) return [node, left];
    left -= node.length;
    last = node;
  }
  return last === null ? [element, element.childNodes.length] : [last, last.length];
}

/** Puts the selection back at offsets taken with `caretOffsets`, within the text as it is now. */
export function restoreCaret(element: HTMLElement, { start, end }: CaretOffsets): void {
  const range = element.ownerDocument.createRange();
  range.setStart(...pointAt(element, start));
  range.setEnd(...pointAt(element, end));
  const selection = element.ownerDocument.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
}

/**
 * Characters of the text before the caret place under a point of the page; none when the point
 * is not over the element's text. Taken as pressed, before the page changes for the press.
 */
export function caretOffsetAtPoint(element: HTMLElement, x: number, y: number): number | undefined {
  const range = element.ownerDocument.caretRangeFromPoint(x, y);
  if (range === null || !element.contains(range.startContainer)) return undefined;
  return charactersBefore(element, range.startContainer, range.startOffset);
}

export function placeCaretAtEnd(element: HTMLElement): void {
  focusThenPlace(element, () => {
    const range = contentsRange(element);
    range.collapse(false);
    const selection = element.ownerDocument.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(range);
  });
}

/** The caret `offset` characters into the text; at the start when the text is split in runs. */
export function placeCaretAtOffset(element: HTMLElement, offset: number): void {
  focusThenPlace(element, () => {
    const run = firstTextRun(element);
    const length = textLength(element);
    if (run === undefined || length === 0) return;
    const at = Math.min(offset, length);
    collapseSelectionAt(run, at <= run.length ? at : 0);
  });
}

/** The caret on the text's last line, `column` characters after that line's first character. */
export function placeCaretOnLastLine(element: HTMLElement, column: number): void {
  focusThenPlace(element, () => {
    const run = firstTextRun(element);
    if (run === undefined || textLength(element) === 0) return;
    if (contentsRange(element).getClientRects().length === 0) return;
    const start = lastLineStart(run);
    collapseSelectionAt(run, start + Math.min(column, run.length - start));
  });
}

/** The offset of the first character on the run's last line, found by halving on character boxes. */
function lastLineStart(run: Text): number {
  const range = run.ownerDocument.createRange();
  const middleOf = (at: number) => {
    range.setStart(run, at);
    range.setEnd(run, at + 1);
    const box = range.getBoundingClientRect();
    return (box.top + box.bottom) / 2;
  };
  range.setStart(run, run.length - 1);
  range.setEnd(run, run.length);
  const lastTop = range.getBoundingClientRect().top;
  // Lines only go down with the offset: every character before the answer lies above the last line.
  let low = 0;
  let high = run.length - 1;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (middleOf(middle) > lastTop) high = middle;
    else low = middle + 1;
  }
  return low;
}
