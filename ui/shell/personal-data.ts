// Error reports carry no personal data: document paths and the user's home folder are replaced
// in every text of an event (its messages, breadcrumbs and frames) before it is sent.

const homeFolder = /(?:\/home|\/Users|[A-Za-z]:\\Users)[/\\][^/\\\s"'<>]+/g;
const documentPath = /[^\s"'<>()[\]{},;]*\.tvl(?![A-Za-z0-9_])/gi;

/**
 * The text with each of `documents` (exact paths, such as the open and the recent documents)
 * and every other path ending in ".tvl" shown as "<document>", and home folders as "~".
 */
export function withoutPersonalData(text: string, documents: readonly string[]): string {
  let result = text;
  for (const path of [...documents].filter((path) => path !== "").sort((a, b) => b.length - a.length))
    result = result.split(path).join("<document>");
  return result.replace(homeFolder, "~").replace(documentPath, "<document>");
}

/** A copy of `value` with every text in it, keys included, passed through `withoutPersonalData`. */
export function removePersonalData<T>(value: T, documents: readonly string[]): T {
  const clean = (node: unknown): unknown => {
    if (typeof node === "string") return withoutPersonalData(node, documents);
    if (Array.isArray(node)) return node.map(clean);
    if (node !== null && typeof node === "object")
      return Object.fromEntries(
        Object.entries(node).map(([key, inner]) => [withoutPersonalData(key, documents), clean(inner)]),
      );
    return node;
  };
  return clean(value) as T;
}
