// Generated documents for the benchmark: a realistic tree of `count` items. The root holds a
// few folders, one folder holds a tenth of all items, the rest sit in nested folders of up to
// 30 children, and one item in twenty is in the trash.
import { writeFileSync } from "node:fs";
import { generateNKeysBetween } from "fractional-indexing";

const letters = "abcdefghijklmnopqrstuvwxyz";
const alphabet = letters + "0123456789";

/** A deterministic stream of ids in the document's id form, so runs open the same files. */
function idMaker(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state;
  };
  return () => {
    let id = letters[next() % 26];
    while (id.length < 24) id += alphabet[next() % 36];
    return id;
  };
}

const words = ["buy", "call", "write", "check", "plan", "order", "fix", "send", "read", "clean", "book"];
const things = ["milk", "report", "invoice", "tickets", "printer", "garden", "letter", "meeting", "paint"];

export function documentRecords(count) {
  const nextId = idMaker(count);
  const base = Date.UTC(2025, 0, 1);
  const records = [];
  const childCount = new Map();
  const add = (parentId, text, index) => {
    const at = records.length;
    const created = new Date(base + at * 60000).toISOString();
    const finished = at % 7 === 0;
    const trashed = parentId === "trash";
    const record = {
      id: nextId(),
      parent_id: parentId,
      position: "",
      text: text ?? `${words[at % words.length]} ${things[(at * 7) % things.length]} ${index ?? at}`,
      finished,
      finishedAt: finished ? created : null,
      trashed,
      trashedAt: trashed ? created : null,
      createdAt: created,
      updatedAt: created,
    };
    records.push(record);
    childCount.set(parentId, (childCount.get(parentId) ?? 0) + 1);
    return record;
  };
  const big = add("root", "Inbox");
  const folders = [];
  for (let at = 0; at < 9; at++) folders.push(add("root", `Area ${at + 1}`));
  for (let at = 0; at < Math.floor(count / 10); at++) add(big.id, undefined, at);
  let open = 0;
  while (records.length < count) {
    if (records.length % 20 === 0) {
      add("trash");
      continue;
    }
    while ((childCount.get(folders[open].id) ?? 0) >= 30) open++;
    const item = add(folders[open].id);
    // Every sixth item is itself a folder for later items.
    if (records.length % 6 === 0) folders.push(item);
  }
  // Siblings get ascending position keys in the order they were made.
  const byParent = new Map();
  for (const record of records) {
    if (!byParent.has(record.parent_id)) byParent.set(record.parent_id, []);
    byParent.get(record.parent_id).push(record);
  }
  for (const siblings of byParent.values()) {
    const keys = generateNKeysBetween(null, null, siblings.length);
    siblings.forEach((record, index) => (record.position = keys[index]));
  }
  return records;
}

export function writeBenchDocument(path, count) {
  writeFileSync(path, JSON.stringify(documentRecords(count)));
}

/** Check-list text of `count` open tasks, as the paste measurement puts it on the clipboard. */
export function checkListLines(count) {
  const lines = [];
  for (let at = 1; at <= count; at++) lines.push(`- [ ] Pasted task ${at}`);
  return lines.join("\n");
}
