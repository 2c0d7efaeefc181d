// JSON text that keeps the key order of every object. A JS object lists integer-like keys
// ("2", "10") first and in numeric order, whatever order they were set in; objects read or
// built here remember their order beside them, and the writer follows it.

const keyOrders = new WeakMap<object, readonly string[]>();

/** Remembers the order of an object's own keys, for `keysInOrder` and `writeJson`. */
export function keepKeyOrder<T extends object>(object: T, keys: readonly string[]): T {
  keyOrders.set(object, keys);
  return object;
}

/** The object's own keys in the order they were read or set; `Object.keys` for any other. */
export function keysInOrder(object: object): readonly string[] {
  const kept = keyOrders.get(object);
  const keys = Object.keys(object);
  // A key added or removed since makes the kept order stale.
  return kept !== undefined && kept.length === keys.length ? kept : keys;
}

const blanks = /[ \t\n\r]*/y;
const stringToken = /"(?:[^"\\\u0000-\u001f]|\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4}))*"/y;
const numberToken = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
const literals = [
  ["true", true],
  ["false", false],
  ["null", null],
] as const;

/**
 * Reads JSON text (RFC 8259) as `JSON.parse` does, with one difference: objects have no
 * prototype and keep their key order. Of two equal keys the later value counts, in the place
 * of the first.
 */
export function parseJson(text: string): unknown {
  const reader = new Reader(text);
  const value = reader.value();
  reader.skipBlanks();
  if (reader.at < text.length) reader.fail();
  return value;
}

class Reader {
  at = 0;

  constructor(private readonly text: string) {}

  value(): unknown {
    this.skipBlanks();
    const char = this.text[this.at];
    if (char === "{") return this.object();
    if (char === "[") return this.array();
    if (char === '"') return this.string();
    if (char === "-" || (char >= "0" && char <= "9")) return this.number();
    for (const [word, value] of literals) {
      if (this.text.startsWith(word, this.at)) {
        this.at += word.length;
        return value;
      }
    }
    return this.fail();
  }

  skipBlanks(): void {
    blanks.lastIndex = this.at;
    blanks.test(this.text);
    this.at = blanks.lastIndex;
  }

  fail(): never {
    if (this.at >= this.text.length) throw new SyntaxError("Unexpected end of JSON input");
    throw new SyntaxError(`Unexpected token ${this.text[this.at]} in JSON at position ${this.at}`);
  }

  private object(): Record<string, unknown> {
    const object: Record<string, unknown> = Object.create(null);
    const keys: string[] = [];
    this.at++;
    this.skipBlanks();
    if (this.text[this.at] === "}") {
      this.at++;
      return keepKeyOrder(object, keys);
    }
    for (;;) {
      this.skipBlanks();
      if (this.text[this.at] !== '"') this.fail();
      const key = this.string();
      this.skipBlanks();
      if (this.text[this.at] !== ":") this.fail();
      this.at++;
      const value = this.value();
      if (!(key in object)) keys.push(key);
      object[key] = value;
      this.skipBlanks();
      const next = this.text[this.at++];
      if (next === "}") return keepKeyOrder(object, keys);
      if (next !== ",") {
        this.at--;
        this.fail();
      }
    }
  }

  private array(): unknown[] {
    const array: unknown[] = [];
    this.at++;
    this.skipBlanks();
    if (this.text[this.at] === "]") {
      this.at++;
      return array;
    }
    for (;;) {
      array.push(this.value());
      this.skipBlanks();
      const next = this.text[this.at++];
      if (next === "]") return array;
      if (next !== ",") {
        this.at--;
        this.fail();
      }
    }
  }

  private string(): string {
    return JSON.parse(this.token(stringToken)) as string;
  }

  private number(): number {
    return Number(this.token(numberToken));
  }

  private token(pattern: RegExp): string {
    pattern.lastIndex = this.at;
    const match = pattern.exec(this.text);
    if (match === null) return this.fail();
    this.at = pattern.lastIndex;
    return match[0];
  }
}

/**
 * Compact JSON text as `JSON.stringify` writes it, with every object's keys in their kept
 * order.
 */
export function writeJson(value: unknown): string {
  const parts: string[] = [];
  write(value, parts);
  return parts.join("");
}

function write(value: unknown, parts: string[]): void {
  if (Array.isArray(value)) {
    parts.push("[");
    value.forEach((element, index) => {
      if (index > 0) parts.push(",");
      if (writable(element)) write(element, parts);
      else parts.push("null");
    });
    parts.push("]");
  } else if (value !== null && typeof value === "object" && !(value instanceof Date)) {
    parts.push("{");
    let first = true;
    for (const key of keysInOrder(value)) {
      const member = (value as Record<string, unknown>)[key];
      if (!writable(member)) continue;
      parts.push(first ? "" : ",", JSON.stringify(key), ":");
      first = false;
      write(member, parts);
    }
    parts.push("}");
  } else {
    parts.push(JSON.stringify(value) ?? "null");
  }
}

/** What `JSON.stringify` leaves out of an object (and writes as null in an array). */
function writable(value: unknown): boolean {
  return value !== undefined && typeof value !== "function" && typeof value !== "symbol";
}
