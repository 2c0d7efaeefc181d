import { baseDirection, type TextDirection } from "./text-direction";

describe("baseDirection", () => {
  it.each<[string, string, TextDirection]>([
    ["an Arabic order", "طلب رقم ١٢: شاورما دجاج مع ثوم", "rtl"],
    ["a Hebrew title after digits and punctuation", "12: (קניות)", "rtl"],
    ["a Latin title", "Call the plumber", "ltr"],
    ["a Latin title quoting Hebrew", "Buy חלב", "ltr"],
    ["Arabic digits before Latin letters, digits being weak", "١٢ items", "ltr"],
    ["Hebrew in an isolate before Latin letters", "\u2067שלום\u2069 world", "ltr"],
    ["a right-to-left mark before Latin letters", "\u200fabc", "rtl"],
    ["a left-to-right mark before Hebrew", "\u200eשלום", "ltr"],
    ["a mark with no base, then Hebrew", "\u0301שלום", "rtl"],
    ["Syriac", "ܫܠܡܐ", "rtl"],
    ["no strong character at all", "12: -- 🍕", "ltr"],
    ["an empty text", "", "ltr"],
  ])("%s", (_, text, direction) => {
    expect(baseDirection(text)).toBe(direction);
  });
});
