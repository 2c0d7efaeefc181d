// Item identifiers: 24 characters, lower-case letters and digits, a letter first. Random bytes
// come from one `crypto.getRandomValues` call per batch of ids; a byte is used only below the
// largest multiple of the alphabet's size, so every character is equally likely.

const letters = "abcdefghijklmnopqrstuvwxyz";
const alphabet = letters + "0123456789";
const idLength = 24;
/** Enough bytes for a few hundred ids, so a paste of thousands makes few calls. */
const batchBytes = 8192;

let bytes = new Uint8Array(0);
let next = 0;

function randomByte(): number {
  if (next >= bytes.length) {
    bytes = crypto.getRandomValues(new Uint8Array(batchBytes));
    next = 0;
  }
  return bytes[next++];
}

/** A random character of `characters`, without bias. */
function randomCharacter(characters: string): string {
  const limit = 256 - (256 % characters.length);
  for (;;) {
    const byte = randomByte();
    if (byte < limit) return characters[byte % characters.length];
  }
}

/** A new item identifier: 24 lower-case letters and digits, starting with a letter. */
export function createId(): string {
  let id = randomCharacter(letters);
  while (id.length < idLength) id += randomCharacter(alphabet);
  return id;
}

/** The fixed parent of top-level items. */
export const ROOT_ID = "root";

/** The fixed parent of deleted items. */
export const TRASH_ID = "trash";
