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
const opened = Symbol("opened");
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

/** An object or array whose members are being read, and for an object the key being read. */
type OpenValue =
  | { readonly array: unknown[] }
  | { readonly object: Record<string, unknown>; readonly keys: string[]; key: string };

class Reader {
  at = 0;

  constructor(private readonly text: string) {}

  // The open objects and arrays are on a stack of their own, not the call stack: a value may nest
  // deeper than the call stack goes.
  value(): unknown {
    const open: OpenValue[] = [];
    for (;;) {
      let value = this.openOrScalar(open);
      if (value === opened) continue;
      // The value ends its container's member; containers that end with it are values in turn.
      for (;;) {
        const container = open[open.length - 1];
        if (container === undefined) return value;
        if ("array" in container) container.array.push(value);
        else {
          if (!(container.key in container.object)) container.keys.push(container.key);
          container.object[container.key] = value;
        }
        this.skipBlanks();
        const next = this.text[this.at++];
        if (next === ",") {
          if (!("array" in container)) container.key = this.key();
          break;
        }
        if (next !== ("array" in container ? "]" : "}")) {
          this.at--;
          this.fail();
        }
        open.pop();
        value = "array" in container ? container.array : keepKeyOrder(container.object, container.keys);
      }
    }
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

  /** The next value when it is a scalar or empty; `opened` when it opens an object or array with members. */
  private openOrScalar(open: OpenValue[]): unknown {
    this.skipBlanks();
    const char = this.text[this.at];
    if (char === "{") {
      this.at++;
      this.skipBlanks();
      const object: Record<string, unknown> = Object.create(null);
      const keys: string[] = [];
      if (this.text[this.at] === "}") {
        this.at++;
        return keepKeyOrder(object, keys);
      }
      open.push({ object, keys, key: this.key() });
      return opened;
    }
    if (char === "[") {
      this.at++;
      this.skipBlanks();
      if (this.text[this.at] === "]") {
        this.at++;
        return [];
      }
      open.push({ array: [] });
      return opened;
    }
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

  /** A member's key and its colon. */
  private key(): string {
    this.skipBlanks();
    if (this.text[this.at] !== '"') this.fail();
    const key = this.string();
    this.skipBlanks();
    if (this.text[this.at] !== ":") this.fail();
    this.at++;
    return key;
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
  // What is still to write, the next on top: values, and texts between them. A stack, not
  // recursion: a value may nest deeper than the call stack goes.
  const todo: unknown[] = [value];
  while (todo.length > 0) {
    const next = todo.pop();
    if (next instanceof Written) parts.push(next.text);
    else if (Array.isArray(next)) {
      parts.push("[");
      todo.push(closingBracket);
      for (let index = next.length - 1; index >= 0; index--) {
        const element: unknown = next[index];
        todo.push(writable(element) ? element : writtenNull);
        if (index > 0) todo.push(comma);
      }
    } else if (next !== null && typeof next === "object" && !(next instanceof Date)) {
      const members: [string, unknown][] = [];
      for (const key of keysInOrder(next)) {
        const member = (next as Record<string, unknown>)[key];
        if (writable(member)) members.push([key, member]);
      }
      parts.push("{");
      todo.push(closingBrace);
      for (let index = members.length - 1; index >= 0; index--) {
        const [key, member] = members[index];
        todo.push(member, new Written((index > 0 ? "," : "") + JSON.stringify(key) + ":"));
      }
    } else parts.push(JSON.stringify(next) ?? "null");
  }
  return parts.join("");
}

/** Text that `writeJson` writes as it stands, told apart from the values it writes. */
class Written {
  constructor(readonly text: string) {}
}
const closingBracket = new Written("]");
const closingBrace = new Written("}");
const comma = new Written(",");
const writtenNull = new Written("null");

/** What `JSON.stringify` leaves out of an object (and writes as null in an array). */
function writable(value: unknown): boolean {
  return value !== undefined && typeof value !== "function" && typeof value !== "symbol";
}
