import { normalizeText, pastedLine, leadingPart } from "./editor-text";

describe("normalizeText", () => {
  it.each([
    ["blanks at both ends and three between words", "  two   words  ", "two words"],
    ["only blanks", " \t  \u00a0 ", ""],
    ["line breaks of any kind", "one\r\ntwo\nthree\rfour", "one two three four"],
    ["a blank beside a line break", "one \n two", "one two"],
    ["a single tab and a single no-break space", "a\tb\u00a0c", "a\tb\u00a0c"],
    ["other white space in runs", "a\u2003\u3000b\ufeff", "a b"],
    ["plain text", "keep me", "keep me"],
  ])("%s", (_, text, expected) => {
    expect(normalizeText(text)).toBe(expected);
  });
});

describe("leadingPart", () => {
  const emoji = "\ud83d\ude00";
  it.each([
    ["all of a text that fits", "abc", 5, "abc"],
    ["the first characters of a longer text", "abcdef", 4, "abcd"],
    ["nothing without room", "abc", 0, ""],
    ["nothing with negative room", "abc", -3, ""],
    ["a pair whole when it fits", "a" + emoji + "b", 3, "a" + emoji],
    ["no half of a pair at the cut", "a" + emoji + "b", 2, "a"],
  ])("%s", (_, text, room, expected) => {
    expect(leadingPart(text, room)).toBe(expected);
  });
});

describe("pastedLine", () => {
  it.each([
    ["each kind of line break as one blank", "a\r\nb\nc\rd", "a b c d"],
    ["each tab as one blank", "second\t\tline", "second  line"],
    ["two line breaks in a row as two blanks", "a\n\nb", "a  b"],
    ["other white space as it is", "a\u00a0 b", "a\u00a0 b"],
  ])("%s", (_, text, expected) => {
    expect(pastedLine(text)).toBe(expected);
  });
});
