import { addItems, createStore, testId } from "../testing/store";
import { checkListText, leftOutNotice, parseCheckList, type ParsedItem } from "./check-list";
import { commandMap } from "./trigger-table";

const [a, a1, a1x, a2, b, c, t] = ["a", "d", "e", "f", "b", "c", "t"].map((letter) => testId(letter));

/** A tree whose position keys and pool order disagree, with a trashed child. */
function fixture() {
  const store = createStore();
  addItems(
    store,
    { id: a, parent_id: "root", position: "a0", text: "Groceries", finished: true },
    { id: a2, parent_id: a, position: "a2", text: "Bread" },
    { id: a1, parent_id: a, position: "a1", text: "Fruit" },
    { id: a1x, parent_id: a1, position: "a0", text: "Apples", finished: true },
    { id: t, parent_id: a, position: "a3", text: "Gone" },
    { id: b, parent_id: "root", position: "a1", text: "" },
    { id: c, parent_id: "root", position: "a2", text: "line one\nline two" },
  );
  store.transactions.transaction(() => store.pool.trashItemById(t), commandMap.DeleteWithKeyboard);
  return store;
}

/** A parsed tree as indented lines, two blanks a level, so that a failure reads like the input. */
function outline(items: readonly ParsedItem[], depth = 0): string[] {
  return items.flatMap((item) => [
    `${"  ".repeat(depth)}${item.finished ? "[x]" : "[ ]"} ${JSON.stringify(item.text)}`,
    ...outline(item.children, depth + 1),
  ]);
}

describe("checkListText", () => {
  it("writes each item and its descendants in position order, two blanks a level, LF between", () => {
    const store = fixture();
    const items = [a, b, c].map((id) => store.pool.getItemById(id)!);
    expect(checkListText(items, store)).toBe(
      "- [x] Groceries\n" +
        "  - [ ] Fruit\n" +
        "    - [x] Apples\n" +
        "  - [ ] Bread\n" +
        "- [ ] \n" +
        "- [ ] line one\nline two",
    );
  });

  it("keeps the order it is given and writes nothing for no items", () => {
    const store = fixture();
    const [first, second] = [c, a1].map((id) => store.pool.getItemById(id)!);
    expect(checkListText([first, second], store)).toBe(
      "- [ ] line one\nline two\n- [ ] Fruit\n  - [x] Apples",
    );
    expect(checkListText([], store)).toBe("");
  });
});

describe("parseCheckList", () => {
  it.each([
    ["one open and one finished line", "- [ ] a\n- [x] b", ['[ ] "a"', '[x] "b"']],
    ["an upper-case X", "- [X] done", ['[x] "done"']],
    [
      "indents 0, 2, 6, 4: the 6 and the 4 both under the 2",
      "- [ ] r\n  - [ ] s\n      - [ ] u\n    - [ ] v",
      ['[ ] "r"', '  [ ] "s"', '    [ ] "u"', '    [ ] "v"'],
    ],
    [
      "a tab line under a top line, then two blanks",
      "- [ ] top\n\t- [ ] tab\n  - [ ] blanks",
      ['[ ] "top"', '  [ ] "tab"', '    [ ] "blanks"'],
    ],
    [
      "a first line deeper than the next stays top level",
      "    - [ ] deep\n- [ ] shallow",
      ['[ ] "deep"', '[ ] "shallow"'],
    ],
    [
      "three blanks nest under two (depth 1.5)",
      "- [ ] a\n  - [ ] b\n   - [ ] c",
      ['[ ] "a"', '  [ ] "b"', '    [ ] "c"'],
    ],
    ["texts trimmed", "- [ ]   spaced out  ", ['[ ] "spaced out"']],
    ["the mark and two blanks give an empty text", "- [x]  ", ['[x] ""']],
    [
      "the mark followed by one blank, or by nothing, gives an empty text that keeps its children",
      "- [ ] \n  - [ ] child\n- [x]\n  - [X]\t\n- [ ] b",
      ['[ ] ""', '  [ ] "child"', '[x] ""', '  [x] ""', '[ ] "b"'],
    ],
    ["the mark followed by text without a blank is not a line", "- [ ]b\n- [x]\tb\n- [ ] \u2028", []],
    [
      "foreign lines skipped without breaking the nesting",
      "- [ ] a\n\n  -[ ] no blank\n  - [ ]no blank\n  * [ ] star\n  - [] empty\n  - plain\n   \n  - [ ] b",
      ['[ ] "a"', '  [ ] "b"'],
    ],
    ["CR LF line ends", "- [ ] a\r\n  - [x] b\r\n- [ ] c\r\n", ['[ ] "a"', '  [x] "b"', '[ ] "c"']],
    ["a line separator inside a line", "- [ ] a\u2028b\n- [ ] c", ['[ ] "c"']],
    ["no check-list line", "just some notes\n\n", []],
    ["the empty text", "", []],
  ])("reads %s", (_, text, expected) => {
    expect(outline(parseCheckList(text).items)).toEqual(expected);
  });

  it.each([
    ["plain lines", "Milk\nEggs\nBread", 3],
    ["other list marks among check-list lines", "- item\n* item\n- [ ] kept\n1. item", 3],
    ["blank lines, which count for nothing", "\n   \n- [ ] a\r\n\r\n", 0],
    ["marks with no blank before the text", "- [ ]b\n- [x]\tb", 2],
    ["only check-list lines", "- [ ] a\n  - [x] b", 0],
  ])("counts the lines left out of %s", (_, text, leftOut) => {
    expect(parseCheckList(text).leftOut).toBe(leftOut);
  });

  it.each([
    [1, '1 line is not a check-list line ("- [ ] text") and was left out.'],
    [3, '3 lines are not check-list lines ("- [ ] text") and were left out.'],
    [12000, '12,000 lines are not check-list lines ("- [ ] text") and were left out.'],
  ])("words %d lines left out", (count, notice) => {
    expect(leftOutNotice(count)).toBe(notice);
  });

  it("gives back the tree it was written from, empty-text items included", () => {
    const store = fixture();
    const items = [a, b, c].map((id) => store.pool.getItemById(id)!);
    // "line two" is not a check-list line.
    expect(outline(parseCheckList(checkListText(items, store)).items)).toEqual([
      '[x] "Groceries"',
      '  [ ] "Fruit"',
      '    [x] "Apples"',
      '  [ ] "Bread"',
      '[ ] ""',
      '[ ] "line one"',
    ]);
  });

  it("keeps the children of an empty-text item under it, where they were written", () => {
    const store = createStore();
    const [folder, empty, under, after] = ["g", "h", "i", "j"].map((letter) => testId(letter));
    addItems(
      store,
      { id: folder, parent_id: "root", position: "a0", text: "Groceries" },
      { id: empty, parent_id: folder, position: "a0", text: "" },
      { id: under, parent_id: empty, position: "a0", text: "Cake", finished: true },
      { id: after, parent_id: folder, position: "a1", text: "Bread" },
    );
    expect(outline(parseCheckList(checkListText([store.pool.getItemById(folder)!], store)).items)).toEqual([
      '[ ] "Groceries"',
      '  [ ] ""',
      '    [x] "Cake"',
      '  [ ] "Bread"',
    ]);
  });

  it("reads the same tree from CR LF text as from LF text", () => {
    const store = fixture();
    const text = checkListText([store.pool.getItemById(a)!], store);
    expect(parseCheckList(text.replace(/\n/g, "\r\n"))).toEqual(parseCheckList(text));
  });
});
