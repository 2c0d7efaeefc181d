// The two lines of a recent document: its file name, and a short form of its folder; and whether
// a path names its file from any folder.

function separatorOf(path: string): string {
  return path.includes("\\") ? "\\" : "/";
}

/** The last non-empty piece of the path: a file's name, or the last folder's before a separator. */
export function lastPathSegment(path: string): string {
  const pieces = path.split(separatorOf(path));
  for (let at = pieces.length - 1; at >= 0; at--) if (pieces[at] !== "") return pieces[at];
  return "";
}

/**
 * The folder that holds the path's last piece. One longer than `limit` (UTF-16 code units) keeps
 * its first segments and the folder holding the file around "..."; the result is never cut
 * further. A folder too long but with too few segments to shorten is shown whole.
 */
export function shortenFolderPath(path: string, limit: number): string {
  const separator = separatorOf(path);
  const segments = path.split(separator);
  let lead = "";
  if (separator === "/" && segments[0] === "") {
    segments.shift();
    lead = "/";
  }
  if (segments.length < 2) return path;
  const folder = lead + segments.slice(0, -1).join(separator);
  if (folder.length <= limit) return folder;
  const holder = segments[segments.length - 2];
  if (separator === "\\" && segments.length >= 4) return [segments[0], segments[1], "...", holder].join("\\");
  if (separator === "/" && segments.length >= 3) return lead + [segments[0], "...", holder].join("/");
  return folder;
}

/**
 * Whether the path names the same file whatever the working folder: a POSIX path from "/", a
 * Windows path from a drive ("C:\\", "C:/") or a network share ("\\\\server").
 */
export function isAbsolutePath(path: string): boolean {
  return path.startsWith("/") || path.startsWith("\\\\") || /^[A-Za-z]:[\\/]/.test(path);
}
