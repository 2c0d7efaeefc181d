// Text rules of the item editor. Lengths count UTF-16 code units.

/** A paste never makes the editor's text longer than this. Typed text has no limit. */
export const PASTE_MAX_LENGTH = 1000;

/** Line breaks become blanks, runs of white space one blank, and both ends are trimmed. */
export function normalizeText(text: string): string {
  return text
    .replace(/[\r\n]+/g, " ")
    .replace(/\s{2,}/g, " ")
    .trim();
}

/** An item's text is one line: each line break (CR, LF or CR LF) and tab of a paste becomes a blank. */
export function pastedLine(text: string): string {
  return text.replace(/\r\n|[\r\n\t]/g, " ");
}

/**
 * A row that is not being edited draws at most this many characters of its text. Laying out a
 * text costs its length (about a second a megabyte in this engine), and this much already
 * wraps onto more lines in a column's width than the tallest window shows.
 */
export const DRAWN_TEXT_MAX_LENGTH = 10000;

/**
 * The start of a text that fits in `room` characters. A cut that would fall between the two
 * halves of a surrogate pair keeps the pair out, so no half character is inserted or drawn.
 */
export function leadingPart(text: string, room: number): string {
  if (room <= 0) return "";
  if (text.length <= room) return text;
  const cut = /[\uD800-\uDBFF]/.test(text[room - 1]) && /[\uDC00-\uDFFF]/.test(text[room]) ? room - 1 : room;
  return text.slice(0, cut);
}

/** What a row that is not being edited draws of an item's text: all of it, or its start. */
export function drawnPart(text: string): string {
  return leadingPart(text, DRAWN_TEXT_MAX_LENGTH);
}
