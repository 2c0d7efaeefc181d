// A host for the documents' tests: files in memory, dialog answers given in advance, and
// commands whose answers a test can hold back.
import { setHostTransport } from "../../host/bridge";
import { deferred, type Deferred } from "../../core/testing/store";

export interface HostCall {
  readonly name: string;
  readonly args: Record<string, unknown>;
}

export class FakeHost {
  readonly files = new Map<string, string>();
  /** Answers of the open and save dialogs, in turn; null cancels, none left cancels too. */
  readonly dialogAnswers: (string | null)[] = [];
  readonly calls: HostCall[] = [];
  /** Commands whose calls wait until the test settles them, by name. */
  private readonly held = new Set<string>();
  private readonly waiting: { name: string; gate: Deferred }[] = [];

  constructor() {
    setHostTransport({
      platform: "linux",
      invoke: (name, args = {}) => this.invoke(name, args),
      listen: async () => () => {},
    });
  }

  /** From now on, calls of `name` wait for `release` or `refuse`. */
  hold(name: string): void {
    this.held.add(name);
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

  private async invoke(name: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ name, args });
    if (this.held.has(name)) {
      const gate = deferred();
      this.waiting.push({ name, gate });
      await gate.promise;
    }
    switch (name) {
      case "plugin:dialog|open":
      case "plugin:dialog|save":
        return this.dialogAnswers.shift() ?? null;
      case "plugin:fs|read_text_file": {
        const text = this.files.get(args.path as string);
        if (text === undefined) throw "failed to read " + args.path + ": No such file or directory";
        return text;
      }
      case "plugin:fs|write_text_file":
        this.files.set(args.path as string, args.contents as string);
        return null;
      case "atomic_write":
        this.files.set(args.filePath as string, args.content as string);
        return null;
      default:
        return null;
    }
  }
}
