// Error reports carry no personal data: document paths and the user's home folder are replaced
// in every text of an event (its messages, breadcrumbs and frames) before it is sent, and the
// breadcrumbs of clicks and key presses name their element only by its tag and classes.
import type { Breadcrumb, BreadcrumbHint } from "@sentry/browser";

const homeFolder = /(?:\/home|\/Users|[A-Za-z]:\\Users)[/\\][^/\\\s"'<>]+/g;
const documentExtension = /\.tvl(?![a-z0-9_])/gi;
// A path may hold blanks: it runs on until a line ends or a quote or angle bracket closes it.
const endsPath = new Set(["\n", "\r", '"', "<", ">"]);
// What may stand right before a path that starts at its root.
const opensPath = new Set([" ", "\t", "'", "(", "[", "{", "=", ",", ";", ":"]);
// What ends a word in which a relative document path is looked for.
const endsWord = new Set([" ", "\t", "\n", "\r", '"', "'", "<", ">", "(", ")", "[", "]", "{", "}", ",", ";"]);

/** "/", "~/", "C:\", "file:". */
function isPathRoot(text: string, at: number): boolean {
  const [first, second, third] = [text[at], text[at + 1], text[at + 2]];
  return (
    first === "/" ||
    (first === "~" && (second === "/" || second === "\\")) ||
    (/[A-Za-z]/.test(first) && second === ":" && (third === "\\" || third === "/")) ||
    text.startsWith("file:", at)
  );
}

/**
 * Every document path as "<document>", whole: from its root, blanks and folder names included,
 * when it has one; else the word that ends in the extension. The host scrubs its reports alike.
 * A scan from each extension back, rather than a pattern, so a long line costs its length once.
 */
function withoutDocumentPaths(text: string): string {
  let result = "";
  let copied = 0;
  for (const { index: at = 0 } of text.matchAll(documentExtension)) {
    let run = at;
    while (run > copied && !endsPath.has(text[run - 1])) run--;
    let start = at;
    for (let i = run; i < at; i++) {
      if (isPathRoot(text, i) && (i === run || opensPath.has(text[i - 1]))) {
        start = i;
        break;
      }
    }
    if (start === at) while (start > copied && !endsWord.has(text[start - 1])) start--;
    result += text.slice(copied, start) + "<document>";
    copied = at + 4;
  }
  return result + text.slice(copied);
}

/**
 * The text with each of `documents` (exact paths, such as the open and the recent documents)
 * and every other path ending in ".tvl" shown as "<document>", whole, and home folders as "~".
 */
export function withoutPersonalData(text: string, documents: readonly string[]): string {
  let result = text;
  for (const path of [...documents].filter((path) => path !== "").sort((a, b) => b.length - a.length))
    result = result.split(path).join("<document>");
  return withoutDocumentPaths(result.replace(homeFolder, "~"));
}

const isPlainData = (node: object) => {
  const prototype: unknown = Object.getPrototypeOf(node);
  return Array.isArray(node) || prototype === Object.prototype || prototype === null;
};

/**
 * A copy of `value` with every text in it, keys included, passed through `withoutPersonalData`.
 * Other objects than lists and plain records (an error, an element handed to the console) become
 * their text, and a record that holds itself is cut there.
 */
export function removePersonalData<T>(value: T, documents: readonly string[]): T {
  const within = new Set<object>();
  const clean = (node: unknown): unknown => {
    if (typeof node === "string") return withoutPersonalData(node, documents);
    if (node === null || typeof node !== "object") return node;
    if (!isPlainData(node)) return withoutPersonalData(String(node), documents);
    if (within.has(node)) return "[Circular ~]";
    within.add(node);
    const copy = Array.isArray(node)
      ? node.map(clean)
      : Object.fromEntries(
          Object.entries(node).map(([key, inner]) => [withoutPersonalData(key, documents), clean(inner)]),
        );
    within.delete(node);
    return copy;
  };
  return clean(value) as T;
}

/** An element as a click or key breadcrumb names it: up to five levels of tags and classes. */
function elementPath(target: unknown): string {
  const names: string[] = [];
  for (
    let element = target as Element | null;
    element && typeof element.tagName === "string" && names.length < 5;
    element = element.parentElement
  ) {
    const tag = element.tagName.toLowerCase();
    if (tag === "body" || tag === "html") break;
    names.unshift(tag + Array.from(element.classList, (name) => "." + name).join(""));
  }
  return names.join(" > ");
}

/** A console argument without its fields, which may be an item's: a record is only "[object Object]". */
function consoleArgumentText(argument: unknown): unknown {
  if (argument === null || typeof argument !== "object") return argument;
  return argument instanceof Error ? String(argument) : Object.prototype.toString.call(argument);
}

/**
 * The reporter's breadcrumb without personal data. A click or key press (`ui.*`) keeps only when
 * it happened and which element took it, named without the attributes that the reporter would
 * quote (a title, a label, a name). A console line keeps its texts, numbers and errors, and only
 * the kind of any other argument. Every breadcrumb but a click's or key's then passes the same
 * scrubbing as an event's messages.
 */
export function withoutPersonalBreadcrumbData(
  breadcrumb: Breadcrumb,
  hint: BreadcrumbHint | undefined,
  documents: readonly string[],
): Breadcrumb {
  if (breadcrumb.category === "console" && Array.isArray(breadcrumb.data?.arguments)) {
    const data = { ...breadcrumb.data, arguments: breadcrumb.data.arguments.map(consoleArgumentText) };
    return removePersonalData({ ...breadcrumb, data }, documents);
  }
  if (!breadcrumb.category?.startsWith("ui.")) return removePersonalData(breadcrumb, documents);
  const event = hint?.event as Event | Element | undefined;
  const element = event !== undefined && "currentTarget" in event ? event.target : event;
  const { type, category, level, timestamp } = breadcrumb;
  return { type, category, level, timestamp, message: elementPath(element) || "<unknown>" };
}
