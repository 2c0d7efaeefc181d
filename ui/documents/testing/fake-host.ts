// A host for the documents' tests: files in memory, dialog answers given in advance, events
// sent by the test, and commands whose answers a test can hold back.
import {
  setHostTransport,
  type EventRecord,
  type HostTransport,
  type StartupDocumentAhead,
  type TextPieces,
} from "../../host/bridge";
import { deferred, type Deferred } from "../../core/testing/store";
import { changedElsewhereReason } from "../../host/files";

export interface HostCall {
  readonly name: string;
  readonly args: Record<string, unknown>;
}

interface SaveMessage {
  readonly filePath: string;
  readonly reset: boolean;
  readonly removed: readonly number[];
  readonly changed: readonly (readonly [number, string])[];
  readonly write: boolean;
}

/** The records a host keeps per path for `save_document_changes`, by rank, as the host does. */
export class HostRecords {
  private readonly byPath = new Map<string, Map<number, string>>();

  /** Applies a save message; answers the document text when it asks for a write, else null. */
  apply(args: Record<string, unknown>): string | null {
    const { filePath, reset, removed, changed, write } = args as unknown as SaveMessage;
    if (reset) this.byPath.set(filePath, new Map());
    const records = this.byPath.get(filePath);
    if (records === undefined) throw "the records of " + filePath + " are not known";
    for (const rank of removed) records.delete(rank);
    for (const [rank, text] of changed) records.set(rank, text);
    if (!write) return null;
    const ordered = [...records].sort(([x], [y]) => x - y).map(([, text]) => text);
    return "[" + ordered.join(",") + "]";
  }

  /** The ranks kept for the path, ascending. */
  ranks(filePath: string): number[] {
    return [...(this.byPath.get(filePath)?.keys() ?? [])].sort((x, y) => x - y);
  }
}

/** The texts the host keeps for the page's one request each, by address. */
const documentTexts = new Map<string, string>();
let nextDocumentText = 1;

/**
 * Keeps a document text as the host does for `open_document_text`; answers the address that
 * serves it once.
 */
export function documentTextAddress(text: string): string {
  const address = "/document-text/" + nextDocumentText++;
  documentTexts.set(address, text);
  return address;
}

/**
 * The text kept at the address, once, as the page script's `fetchText` gives it: in two pieces,
 * cut in its middle, as a text that arrives over time is read.
 */
export function fetchKeptText(address: string): TextPieces {
  const text = documentTexts.get(address);
  documentTexts.delete(address);
  return {
    read: async (onPiece) => {
      if (text === undefined) throw new Error("status 404");
      const middle = Math.floor(text.length / 2);
      for (const piece of [text.slice(0, middle), text.slice(middle)]) {
        await Promise.resolve();
        if (piece.length > 0) onPiece(piece);
      }
    },
  };
}

export class FakeHost {
  readonly files = new Map<string, string>();
  readonly records = new HostRecords();
  /** The system clipboard's text. */
  clipboard = "";
  /** The settings store's entries by key, as stored ({"value": ...}). */
  readonly settings = new Map<string, unknown>();
  /** Answers of the open and save dialogs, in turn; null cancels, none left cancels too. */
  readonly dialogAnswers: (string | null)[] = [];
  /** What `get_all_printers` answers. */
  printers: { name: string; state: string; is_default: boolean }[] = [];
  /**
   * Paths whose file another program changed since the page read or saved it: a write there is
   * refused as the host refuses it, until one says to overwrite.
   */
  readonly changedElsewhere = new Set<string>();
  /** The document `get_startup_file` hands out, once. */
  startupFile: string | null = null;
  /** Every command call, and every subscription under the name "listen" with its `event`. */
  readonly calls: HostCall[] = [];
  private readonly listeners: { event: string; handler: (record: EventRecord) => void }[] = [];
  private nextEventId = 1;
  /** Commands whose calls wait until the test settles them, by name. */
  private readonly held = new Set<string>();
  private readonly waiting: { name: string; gate: Deferred }[] = [];

  /** The transport this host places; `askStartupDocumentAhead` adds the page script's answer. */
  private readonly transport: HostTransport = {
    platform: "linux",
    invoke: (name, args = {}) => this.invoke(name, args),
    listen: (event, handler) => this.listen(event, handler),
    fetchText: fetchKeptText,
  };

  constructor() {
    setHostTransport(this.transport);
  }

  /**
   * Asks for the start-up document at once, and for its text when there is one, as the host's page
   * script does as the page is created; the transport hands that answer out once.
   */
  askStartupDocumentAhead(): void {
    let asked: Promise<StartupDocumentAhead | null> | null = this.invoke("get_startup_file", {}).then(
      (path) => {
        if (typeof path !== "string") return null;
        const address = this.invoke("open_document_text", { path }) as Promise<string>;
        const text = address.then(fetchKeptText);
        text.catch(() => {});
        return { path, address, text };
      },
    );
    setHostTransport({
      ...this.transport,
      takeStartupDocument: () => {
        const taken = asked;
        asked = null;
        return taken;
      },
    });
  }

  /** Sends an event to its present listeners. */
  emit(event: string, payload: unknown): void {
    const id = this.nextEventId++;
    for (const listener of this.listeners.filter((entry) => entry.event === event))
      listener.handler({ event, id, payload });
  }

  /** How many subscriptions to `event` are in place. */
  listenerCount(event: string): number {
    return this.listeners.filter((entry) => entry.event === event).length;
  }

  /** From now on, calls of `name` wait for `release` or `refuse`. */
  hold(name: string): void {
    this.held.add(name);
  }

  /** Calls of `name` made from now on go through at once again. */
  unhold(name: string): void {
    this.held.delete(name);
  }

  /** The held calls of `name` not yet answered. */
  pending(name: string): number {
    return this.waiting.filter((entry) => entry.name === name).length;
  }

  /** Lets the oldest held call of `name` go on. */
  release(name: string): void {
    this.take(name).resolve();
  }

  /** Fails the oldest held call of `name` with `error`. */
  refuse(name: string, error: string): void {
    this.take(name).reject(error);
  }

  callsOf(name: string): HostCall[] {
    return this.calls.filter((call) => call.name === name);
  }

  private take(name: string): Deferred {
    const at = this.waiting.findIndex((entry) => entry.name === name);
    if (at < 0) throw new Error("no held call of " + name);
    return this.waiting.splice(at, 1)[0].gate;
  }

  private async passGate(name: string): Promise<void> {
    if (!this.held.has(name)) return;
    const gate = deferred();
    this.waiting.push({ name, gate });
    await gate.promise;
  }

  private async listen(event: string, handler: (record: EventRecord) => void): Promise<() => void> {
    this.calls.push({ name: "listen", args: { event } });
    await this.passGate("listen");
    const listener = { event, handler };
    this.listeners.push(listener);
    return () => {
      const at = this.listeners.indexOf(listener);
      if (at >= 0) this.listeners.splice(at, 1);
    };
  }

  private async invoke(name: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ name, args });
    await this.passGate(name);
    switch (name) {
      case "get_all_printers":
        return this.printers;
      case "get_startup_file": {
        const path = this.startupFile;
        this.startupFile = null;
        return path;
      }
      case "plugin:dialog|open":
      case "plugin:dialog|save":
        return this.dialogAnswers.shift() ?? null;
      case "open_document_text": {
        const text = this.files.get(args.path as string);
        if (text === undefined) throw "failed to read " + args.path + ": No such file or directory";
        return documentTextAddress(text);
      }
      case "plugin:store|load":
        return 1;
      case "plugin:store|get":
        return this.settings.has(args.key as string)
          ? { exists: true, value: this.settings.get(args.key as string) }
          : { exists: false };
      case "plugin:store|set":
        this.settings.set(args.key as string, args.value);
        return null;
      case "plugin:clipboard-manager|read_text":
        return this.clipboard;
      case "plugin:clipboard-manager|write_text":
        this.clipboard = args.text as string;
        return null;
      case "atomic_write":
        this.files.set(args.filePath as string, args.content as string);
        return null;
      case "save_document_changes": {
        const path = args.filePath as string;
        if (args.write === true && this.changedElsewhere.has(path)) {
          if (args.overwrite !== true) throw changedElsewhereReason;
          this.changedElsewhere.delete(path);
        }
        const text = this.records.apply(args);
        if (text !== null) this.files.set(args.filePath as string, text);
        return null;
      }
      default:
        return null;
    }
  }
}
