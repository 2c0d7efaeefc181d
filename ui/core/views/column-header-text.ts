import { isSameDay, subDays } from "date-fns";

const monthNames = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

const twoDigits = (value: number) => String(value).padStart(2, "0");

/**
 * The document's name as the root column shows it: the last part of its path ("\" separates
 * when the path holds one, "/" otherwise) without its extension. A name without "." is shown whole.
 */
export function documentName(filePath: string | null): string {
  const path = filePath ?? "";
  const separator = path.includes("\\") ? "\\" : "/";
  const fileName = path.slice(path.lastIndexOf(separator) + 1);
  const pieces = fileName.split(".");
  return pieces.length === 1 ? fileName : pieces.slice(0, -1).join(".");
}

/** When the document was last saved, relative to `now`: "Today, 09:05", "Yesterday, …", "Mar 7, 09:05". */
export function saveTimeText(saved: Date, now: Date): string {
  // Built by hand: the general date formatter costs a commit's frame the first time it runs.
  const time = `${twoDigits(saved.getHours())}:${twoDigits(saved.getMinutes())}`;
  if (isSameDay(saved, now)) return `Today, ${time}`;
  if (isSameDay(saved, subDays(now, 1))) return `Yesterday, ${time}`;
  return `${monthNames[saved.getMonth()]} ${saved.getDate()}, ${time}`;
}
