// The base direction of a paragraph of ticket text, found as the screen's dir="auto" finds it:
// from its first strong character, skipping what an isolate holds.

export type TextDirection = "ltr" | "rtl";

/** Letters of the scripts written from right to left. */
const RIGHT_TO_LEFT_LETTER =
  /[\p{Script=Hebrew}\p{Script=Arabic}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Samaritan}\p{Script=Mandaic}\p{Script=Adlam}\p{Script=Hanifi_Rohingya}]/u;
const LETTER = /\p{L}/u;

const LEFT_TO_RIGHT_MARK = "\u200e";
const RIGHT_TO_LEFT_MARKS = new Set(["\u200f", "\u061c"]);
/** Left-to-right, right-to-left and first-strong isolates, and the pop that ends one. */
const ISOLATE_STARTS = new Set(["\u2066", "\u2067", "\u2068"]);
const ISOLATE_END = "\u2069";

/** The direction of `text`'s first strong character; left to right when it has none. */
export function baseDirection(text: string): TextDirection {
  let isolates = 0;
  for (const character of text) {
    if (ISOLATE_STARTS.has(character)) isolates++;
    else if (character === ISOLATE_END) isolates = Math.max(0, isolates - 1);
    else if (isolates > 0) continue;
    else if (character === LEFT_TO_RIGHT_MARK) return "ltr";
    else if (RIGHT_TO_LEFT_MARKS.has(character)) return "rtl";
    else if (LETTER.test(character)) return RIGHT_TO_LEFT_LETTER.test(character) ? "rtl" : "ltr";
  }
  return "ltr";
}
