// Error reports carry no personal data: document paths and the user's home folder are replaced
// in every text of an event (its messages, breadcrumbs and frames) before it is sent, and the
// breadcrumbs of clicks and key presses name their element only by its tag and classes.
import type { Breadcrumb, BreadcrumbHint } from "@sentry/browser";

const homeFolder = /(?:\/home|\/Users|[A-Za-z]:\\Users)[/\\][^/\\\s"'<>]+/g;
// A path that starts at its root ("/", "~/", "C:\", "file:") runs on, blanks and folder names
// included, to the extension; one without a root is the word that ends in it.
const documentPath =
  /(?<=^|[ \t\r\n'([{=,;:"<>])(?:\/|~[/\\]|[a-z]:[/\\]|file:)[^\r\n"<>]*?\.tvl(?![a-z0-9_])|[^ \t\r\n"'<>()[\]{},;]*\.tvl(?![a-z0-9_])/gi;

/**
 * The text with each of `documents` (exact paths, such as the open and the recent documents)
 * and every other path ending in ".tvl" shown as "<document>", whole, and home folders as "~".
 */
export function withoutPersonalData(text: string, documents: readonly string[]): string {
  let result = text;
  for (const path of [...documents].filter((path) => path !== "").sort((a, b) => b.length - a.length))
    result = result.split(path).join("<document>");
  return result.replace(homeFolder, "~").replace(documentPath, "<document>");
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

/**
 * The reporter's breadcrumb without personal data. A click or key press (`ui.*`) keeps only when
 * it happened and which element took it, named without the attributes that the reporter would
 * quote (a title, a label, a name); every other breadcrumb, the console's among them, passes the
 * same scrubbing as an event's messages.
 */
export function withoutPersonalBreadcrumbData(
  breadcrumb: Breadcrumb,
  hint: BreadcrumbHint | undefined,
  documents: readonly string[],
): Breadcrumb {
  if (!breadcrumb.category?.startsWith("ui.")) return removePersonalData(breadcrumb, documents);
  const event = hint?.event as Event | Element | undefined;
  const element = event !== undefined && "currentTarget" in event ? event.target : event;
  const { type, category, level, timestamp } = breadcrumb;
  return { type, category, level, timestamp, message: elementPath(element) || "<unknown>" };
}
