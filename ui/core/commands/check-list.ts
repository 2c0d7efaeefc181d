// Items as an indented check list: "- [x] text" for a finished item, "- [ ] text" for an open
// one, two blanks more for each level, lines joined by line feeds.
import { walkDepthFirst } from "../model/depth-first";
import type { Item } from "../model/item";
import type { Pool } from "../model/pool";

/** One item read from check-list text. */
export interface ParsedItem {
  text: string;
  finished: boolean;
  children: ParsedItem[];
}

/** One matching line before nesting; depths are only compared with each other. */
export interface ParsedLine {
  depth: number;
  item: ParsedItem;
}

interface PoolHolder {
  readonly pool: Pool;
}

/**
 * The lines of the items in the given order, each followed by its children's lines one level
 * deeper, in position order.
 */
export function checkListText(items: readonly Item[], store: PoolHolder): string {
  const lines: string[] = [];
  walkDepthFirst(items, (item) => store.pool.getItemsByParentId(item.id), {
    enter: (item, depth) =>
      lines.push("  ".repeat(depth) + "- " + (item.finished ? "[x]" : "[ ]") + " " + item.text),
  });
  return lines.join("\n");
}

// The mark may end the line, or be followed by blanks only: that is an item with empty text,
// as the writer writes one.
const CHECK_LIST_LINE = /^(\s*)- \[(x| )\](?: (.*)|[^\S\r\n\u2028\u2029]*)$/i;

/** What a text reads as: its top-level items, and how many non-blank lines were no check-list line. */
export interface ReadCheckList {
  readonly items: ParsedItem[];
  readonly leftOut: number;
}

/** The top-level items of any text; lines that are not check-list lines are skipped and counted. */
export function parseCheckList(text: string): ReadCheckList {
  const lines: ParsedLine[] = [];
  let leftOut = 0;
  // Windows programs end clipboard lines with CR LF; the CR is part of the line end.
  for (const line of text.split(/\r?\n/)) {
    if (line.trim() === "") continue;
    const match = CHECK_LIST_LINE.exec(line);
    if (match === null) {
      leftOut++;
      continue;
    }
    lines.push({
      depth: match[1].length / 2,
      item: { text: (match[3] ?? "").trim(), finished: match[2] !== " ", children: [] },
    });
  }
  return { items: nestParsedLines(lines), leftOut };
}

/** The notice for lines a paste left out, in the singular for one. */
export function leftOutNotice(leftOut: number): string {
  return leftOut === 1
    ? '1 line is not a check-list line ("- [ ] text") and was left out.'
    : leftOut.toLocaleString("en") + ' lines are not check-list lines ("- [ ] text") and were left out.';
}

/** Nests lines by depth: a line becomes a child of the nearest shallower line above it. */
export function nestParsedLines(lines: readonly ParsedLine[]): ParsedItem[] {
  const topLevel: ParsedItem[] = [];
  const open: ParsedLine[] = [];
  for (const line of lines) {
    while (open.length > 0 && open[open.length - 1].depth >= line.depth) open.pop();
    if (open.length === 0) topLevel.push(line.item);
    else open[open.length - 1].item.children.push(line.item);
    open.push(line);
  }
  return topLevel;
}
