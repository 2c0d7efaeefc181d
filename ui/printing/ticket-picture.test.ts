import fc from "fast-check";
import type { PrintItem } from "./print-items";
import { installFakeCanvas, RecordingContext, type DrawOp } from "./testing/fake-canvas";
import {
  BREADCRUMB_FONT,
  CHECKLIST_FONT,
  drawPrintItem,
  PREVIEW_BACKGROUND,
  renderPrintItem,
  TITLE_FONT,
  truncateText,
  wrapText,
} from "./ticket-picture";

function printItem(fields: Partial<PrintItem>): PrintItem {
  return { id: "t", title: "", checklist: [], breadcrumb: [], ...fields };
}

/** Drawn texts as [text, x, y]. */
function texts(ctx: RecordingContext) {
  return ctx.ops.flatMap((op) => (op[0] === "fillText" ? [[op[1], op[2], op[3]]] : []));
}

describe("ticket layout", () => {
  it.each<[string, Partial<PrintItem>, DrawOp[], number]>([
    [
      "a title under its breadcrumb",
      { title: "Milk", breadcrumb: ["Groceries"] },
      [
        ["fillRect", 0, 0, 640, 150, "white"],
        ["fillText", "Groceries >", 20, 30, BREADCRUMB_FONT, "black", "ltr"],
        ["fillText", "Milk", 20, 130, TITLE_FONT, "black", "ltr"],
      ],
      230,
    ],
    [
      "a folder with its checklist",
      { title: "Groceries", checklist: ["Milk", "Eggs"] },
      [
        ["fillRect", 0, 0, 640, 150, "white"],
        ["fillText", "Groceries", 20, 50, TITLE_FONT, "black", "ltr"],
        ["strokeRect", 20, 114, 40, 40],
        ["fillText", "Milk", 75, 150, CHECKLIST_FONT, "black", "ltr"],
        ["strokeRect", 20, 194, 40, 40],
        ["fillText", "Eggs", 75, 230, CHECKLIST_FONT, "black", "ltr"],
      ],
      310,
    ],
    [
      "an empty title",
      {},
      [
        ["fillRect", 0, 0, 640, 150, "white"],
        ["fillText", "", 20, 50, TITLE_FONT, "black", "ltr"],
      ],
      150,
    ],
  ])("draws %s", (_, fields, ops, endY) => {
    const drawn = new RecordingContext();
    expect(drawPrintItem(drawn, printItem(fields), true)).toBe(endY);
    expect(drawn.ops).toEqual(ops);
    const measured = new RecordingContext();
    expect(drawPrintItem(measured, printItem(fields), false)).toBe(endY);
    expect(measured.ops).toEqual([]);
  });

  it("wraps each breadcrumb entry and checklist entry on its own, the box beside the first line only", () => {
    const ctx = new RecordingContext();
    // 85 breadcrumb characters fit in 600 (7 each), 68 checklist characters in 545 (8 each).
    const ancestor = "x".repeat(60) + " " + "y".repeat(30);
    const entry = "p".repeat(40) + " " + "q".repeat(40);
    const endY = drawPrintItem(
      ctx,
      printItem({ title: "T", breadcrumb: [ancestor, "Up"], checklist: [entry] }),
      true,
    );
    expect(ctx.ops.slice(1)).toEqual([
      ["fillText", "x".repeat(60), 20, 30, BREADCRUMB_FONT, "black", "ltr"],
      ["fillText", "y".repeat(30) + " >", 20, 110, BREADCRUMB_FONT, "black", "ltr"],
      ["fillText", "Up >", 20, 190, BREADCRUMB_FONT, "black", "ltr"],
      ["fillText", "T", 20, 290, TITLE_FONT, "black", "ltr"],
      ["strokeRect", 20, 354, 40, 40],
      ["fillText", "p".repeat(40), 75, 390, CHECKLIST_FONT, "black", "ltr"],
      ["fillText", "q".repeat(40), 75, 470, CHECKLIST_FONT, "black", "ltr"],
    ]);
    // Six lines: 70 + 80 × 6.
    expect(endY).toBe(550);
  });

  it("shortens texts before appending the breadcrumb's ' >'", () => {
    const ctx = new RecordingContext();
    const long = "b".repeat(101);
    drawPrintItem(
      ctx,
      printItem({ title: "t".repeat(101), breadcrumb: [long], checklist: ["c".repeat(101)] }),
      true,
    );
    expect(texts(ctx).map(([text]) => text)).toEqual([
      // 85 characters fill the breadcrumb's line, 60 the title's and 68 the checklist's.
      "b".repeat(85),
      "b".repeat(12) + "... >",
      "t".repeat(60),
      "t".repeat(37) + "...",
      "c".repeat(68),
      "c".repeat(29) + "...",
    ]);
  });

  it("breaks a word wider than its line in the breadcrumb, the title and the checklist, losing no character", () => {
    const ctx = new RecordingContext();
    const word = (letter: string) => letter.repeat(90);
    const endY = drawPrintItem(
      ctx,
      printItem({ title: `to ${word("t")} now`, breadcrumb: [word("b")], checklist: [word("c"), "Milk"] }),
      true,
    );
    expect(ctx.ops.slice(1)).toEqual([
      ["fillText", "b".repeat(85), 20, 30, BREADCRUMB_FONT, "black", "ltr"],
      ["fillText", "bbbbb >", 20, 110, BREADCRUMB_FONT, "black", "ltr"],
      ["fillText", "to", 20, 210, TITLE_FONT, "black", "ltr"],
      ["fillText", "t".repeat(60), 20, 290, TITLE_FONT, "black", "ltr"],
      ["fillText", "t".repeat(30) + " now", 20, 370, TITLE_FONT, "black", "ltr"],
      ["strokeRect", 20, 434, 40, 40],
      ["fillText", "c".repeat(68), 75, 470, CHECKLIST_FONT, "black", "ltr"],
      ["fillText", "c".repeat(22), 75, 550, CHECKLIST_FONT, "black", "ltr"],
      ["strokeRect", 20, 594, 40, 40],
      ["fillText", "Milk", 75, 630, CHECKLIST_FONT, "black", "ltr"],
    ]);
    // Eight lines: 70 + 80 × 8.
    expect(endY).toBe(710);
  });

  it("draws a right-to-left paragraph from the right margin, its check box at the right", () => {
    const ctx = new RecordingContext();
    // Each paragraph takes the direction of its own first strong letter.
    const endY = drawPrintItem(
      ctx,
      printItem({
        title: "12: " + "ש".repeat(55) + " סוף",
        breadcrumb: ["בית"],
        checklist: ["חלב", "Milk (חלב)"],
      }),
      true,
    );
    expect(ctx.ops.slice(1)).toEqual([
      ["fillText", "בית >", 620, 30, BREADCRUMB_FONT, "black", "rtl"],
      ["fillText", "12: " + "ש".repeat(55), 620, 130, TITLE_FONT, "black", "rtl"],
      ["fillText", "סוף", 620, 210, TITLE_FONT, "black", "rtl"],
      ["strokeRect", 580, 274, 40, 40],
      ["fillText", "חלב", 565, 310, CHECKLIST_FONT, "black", "rtl"],
      ["strokeRect", 20, 354, 40, 40],
      ["fillText", "Milk (חלב)", 75, 390, CHECKLIST_FONT, "black", "ltr"],
    ]);
    expect(endY).toBe(470);
  });

  // Plain letters rise 51 above the baseline in the title's face, a mark 15.5 more.
  it.each<[string, Partial<PrintItem>, [string, number, number][], number]>([
    [
      "moves a first title line with marks down below their top, and all that follows with it",
      { title: "ÉZ\u0351", checklist: ["Milk"] },
      [
        ["ÉZ\u0351", 20, 67],
        ["Milk", 75, 167],
      ],
      247,
    ],
    [
      "moves a first breadcrumb line only as far as its smaller face needs",
      { title: "É", breadcrumb: ["Café"] },
      [
        ["Café >", 20, 38],
        ["É", 20, 138],
      ],
      238,
    ],
    [
      "keeps a first line whose marks fit above its baseline",
      { title: "É", breadcrumb: ["Up"] },
      [
        ["Up >", 20, 30],
        ["É", 20, 130],
      ],
      230,
    ],
    [
      "keeps a first line whose marks stand on a later line",
      { title: "Home sweet" + " x".repeat(26) + " café" },
      [
        ["Home sweet" + " x".repeat(24), 20, 50],
        ["x x café", 20, 130],
      ],
      230,
    ],
  ])("%s", (_, fields, lines, endY) => {
    const ctx = new RecordingContext();
    expect(drawPrintItem(ctx, printItem(fields), true)).toBe(endY);
    expect(texts(ctx)).toEqual(lines);
    const box = ctx.ops.find((op) => op[0] === "strokeRect");
    if (box) expect(box[2]).toBe(lines[1][2] - 36);
  });

  it("differs between preview and print only in the background", () => {
    const ticket = printItem({ title: "Groceries", checklist: ["Milk"], breadcrumb: ["Home"] });
    const print = new RecordingContext();
    const preview = new RecordingContext();
    drawPrintItem(print, ticket, true);
    drawPrintItem(preview, ticket, true, PREVIEW_BACKGROUND);
    expect(preview.ops[0]).toEqual(["fillRect", 0, 0, 640, 150, PREVIEW_BACKGROUND]);
    expect(preview.ops.slice(1)).toEqual(print.ops.slice(1));
  });
});

describe("truncateText", () => {
  it.each<[string, string, number, string]>([
    ["keeps a text of exactly the maximum", "a".repeat(100), 100, "a".repeat(100)],
    ["cuts one character over to 97 and '...'", "a".repeat(101), 100, "a".repeat(97) + "..."],
    ["keeps a short text", "Milk", 100, "Milk"],
    [
      "keeps an emoji that ends before the cut",
      "a".repeat(95) + "😀" + "bbbb",
      100,
      "a".repeat(95) + "😀...",
    ],
    [
      "cuts before an emoji that the cut would split",
      "a".repeat(96) + "😀" + "bbbb",
      100,
      "a".repeat(96) + "...",
    ],
  ])("%s", (_, text, max, expected) => {
    expect(truncateText(text, max)).toBe(expected);
  });
});

describe("wrapText", () => {
  // Title font: 10 px a character against 600.
  const wrap = (text: string) => {
    const ctx = new RecordingContext();
    ctx.font = TITLE_FONT;
    return wrapText(ctx, text, 600);
  };

  it.each<[string, string, string[]]>([
    [
      "keeps a line narrower than the maximum",
      "a".repeat(29) + " " + "b".repeat(29),
      ["a".repeat(29) + " " + "b".repeat(29)],
    ],
    [
      "breaks a line exactly as wide as the maximum",
      "a".repeat(30) + " " + "b".repeat(29),
      ["a".repeat(30), "b".repeat(29)],
    ],
    ["keeps a word exactly as wide as the line whole", "w".repeat(60), ["w".repeat(60)]],
    [
      "breaks a word of 290 characters into lines of what fits, the last going on with the next words",
      "go " + "w".repeat(290) + " on",
      ["go", ...Array(4).fill("w".repeat(60)), "w".repeat(50) + " on"],
    ],
    [
      "breaks a word only between a letter and the next, never inside its marks",
      "a" + "e\u0301".repeat(40),
      ["a" + "e\u0301".repeat(29), "e\u0301".repeat(11)],
    ],
    [
      "breaks a word only between surrogate pairs",
      "a" + "😀".repeat(40),
      ["a" + "😀".repeat(29), "😀".repeat(11)],
    ],
    ["gives an empty text one empty line", "", [""]],
    ["splits at every single blank, keeping an empty word", "a  b", ["a  b"]],
    ["does not split at other white space", "a\tb\nc", ["a\tb\nc"]],
  ])("%s", (_, text, lines) => {
    expect(wrap(text)).toEqual(lines);
  });

  it("leaves a character wider than the line whole, one to a line", () => {
    const ctx = new RecordingContext();
    ctx.font = TITLE_FONT;
    expect(wrapText(ctx, "e\u0301e\u0301 😀", 15)).toEqual(["e\u0301", "e\u0301", "😀"]);
  });

  it("gives the empty word between two blanks its own place when the line breaks there", () => {
    // "a"×59 + " " + "" is 600 wide: the empty word starts the next line.
    expect(wrap("a".repeat(59) + "  b")).toEqual(["a".repeat(59), " b"]);
  });
});

describe("wrapText on any text", () => {
  const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });
  const graphemeCount = (text: string) => [...graphemes.segment(text.replaceAll(" ", ""))].length;
  // Letters with and without marks, emoji of one and two code points, right-to-left letters.
  const character = fc.constantFrom("a", "W", "e\u0301", "Z\u0351\u0301", "😀", "👍🏽", "ש", "ط", "١");
  const word = fc.array(character, { maxLength: 80 }).map((characters) => characters.join(""));
  const text = fc.array(word, { minLength: 1, maxLength: 8 }).map((words) => words.join(" "));

  it("loses, adds and splits no character, and keeps each line within the width unless it is one character", () => {
    fc.assert(
      fc.property(text, fc.integer({ min: 15, max: 600 }), (text, maxWidth) => {
        const ctx = new RecordingContext();
        ctx.font = TITLE_FONT;
        const lines = wrapText(ctx, text, maxWidth);
        // A line ends at a blank, which it takes, or inside a word.
        let at = 0;
        for (const [n, line] of lines.entries()) {
          expect(text.startsWith(line, at)).toBe(true);
          at += line.length;
          if (n < lines.length - 1 && text[at] === " ") at += 1;
          const width = ctx.measureText(line).width;
          if (width > maxWidth) expect(graphemeCount(line)).toBe(1);
        }
        expect(at).toBe(text.length);
        expect(lines.reduce((sum, line) => sum + graphemeCount(line), 0)).toBe(graphemeCount(text));
      }),
      { seed: 1218, numRuns: 400 },
    );
  });
});

describe("renderPrintItem", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each<[string, Partial<PrintItem>, number]>([
    ["a one-line title", { title: "Call the plumber" }, 152],
    ["a title under a breadcrumb", { title: "Milk", breadcrumb: ["Groceries"] }, 232],
    ["a folder of two tasks", { title: "Groceries", checklist: ["Milk", "Eggs"] }, 312],
  ])("sizes %s to a multiple of 8 and reads the whole canvas back", (_, fields, height) => {
    const ctx = new RecordingContext();
    const canvas = installFakeCanvas(ctx);
    const picture = renderPrintItem(printItem(fields), PREVIEW_BACKGROUND);
    expect([picture.width, picture.height, picture.data.length]).toEqual([640, height, 640 * height * 4]);
    expect([canvas.width, canvas.height]).toEqual([640, height]);
    expect(canvas.contextRequests).toEqual([["2d", { willReadFrequently: true }]]);
    // Measured before the canvas had its height, drawn once after, read whole.
    expect(ctx.ops[0]).toEqual(["fillRect", 0, 0, 640, height, PREVIEW_BACKGROUND]);
    expect(ctx.ops.filter((op) => op[0] === "fillRect")).toHaveLength(1);
    expect(ctx.ops.at(-1)).toEqual(["getImageData", 0, 0, 640, height]);
  });

  it("draws a ticket taller than one canvas may be strip by strip, each on the background", () => {
    const ctx = new RecordingContext();
    installFakeCanvas(ctx);
    // Three lines, 312 rows, in strips of 128.
    const picture = renderPrintItem(
      printItem({ title: "G", checklist: ["M", "E"] }),
      PREVIEW_BACKGROUND,
      128,
    );
    expect([picture.width, picture.height]).toEqual([640, 312]);
    const steps = ctx.ops.filter((op) => op[0] !== "fillText" && op[0] !== "strokeRect");
    expect(steps).toEqual(
      [0, 128, 256].flatMap((top, n) => [
        // Filled once, before its rows move up: a strip is tens of megabytes in a tall ticket.
        ["fillRect", 0, 0, 640, n < 2 ? 128 : 56, PREVIEW_BACKGROUND],
        ["translate", 0, -top],
        ["getImageData", 0, 0, 640, n < 2 ? 128 : 56],
      ]),
    );
    // Each strip's pixels land at its own rows.
    expect([0, 127, 128, 255, 256, 311].map((row) => picture.data[row * 640 * 4])).toEqual([
      1, 1, 2, 2, 3, 3,
    ]);
    // Every strip has all the drawing.
    expect(ctx.ops.filter((op) => op[0] === "fillText")).toHaveLength(9);
  });

  it("draws on white unless told otherwise", () => {
    const ctx = new RecordingContext();
    installFakeCanvas(ctx);
    renderPrintItem(printItem({ title: "x" }));
    expect(ctx.ops[0][5]).toBe("white");
  });

  it("fails when the canvas gives no 2D context", () => {
    installFakeCanvas(null);
    expect(() => renderPrintItem(printItem({ title: "x" }))).toThrow("Could not create canvas context");
  });
});
