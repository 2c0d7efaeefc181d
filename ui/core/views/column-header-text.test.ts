import { documentName, saveTimeText } from "./column-header-text";

describe("documentName", () => {
  it.each([
    ["C:\\Lists\\week.plan.tvl", "week.plan"],
    ["C:\\Lists\\week.tvl", "week"],
    ["/home/u/a.b.tvl", "a.b"],
    ["/home/u/notes", "notes"],
    ["C:\\odd/name.tvl", "odd/name"],
    ["plain.tvl", "plain"],
    ["", ""],
    [null, ""],
  ])("names %j %j", (path, name) => {
    expect(documentName(path)).toBe(name);
  });
});

describe("saveTimeText", () => {
  const at = (month: number, day: number, hours: number, minutes: number, year = 2025) =>
    new Date(year, month - 1, day, hours, minutes);

  it.each([
    ["the same day", at(3, 9, 9, 5), at(3, 9, 23, 59), "Today, 09:05"],
    ["just before midnight, read just after", at(3, 8, 23, 59), at(3, 9, 0, 1), "Yesterday, 23:59"],
    ["Dec 31, read on Jan 1", at(12, 31, 18, 30, 2024), at(1, 1, 8, 0), "Yesterday, 18:30"],
    ["Jan 1, read on Dec 31", at(1, 1, 0, 0), at(12, 31, 12, 0), "Jan 1, 00:00"],
    ["two days before", at(3, 7, 9, 5), at(3, 9, 9, 5), "Mar 7, 09:05"],
    ["a year before, shown without the year", at(3, 9, 14, 45, 2024), at(3, 9, 14, 45), "Mar 9, 14:45"],
  ])("reads a save of %s", (_case, saved, now, text) => {
    expect(saveTimeText(saved, now)).toBe(text);
  });
});
