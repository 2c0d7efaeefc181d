// The script the host injects into the page, run against a fake web channel.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { HostTransport } from "./bridge";

type Signal = { connect(handler: (...args: never[]) => void): void; fire(...args: unknown[]): void };
function signal(): Signal {
  const handlers: ((...args: unknown[]) => void)[] = [];
  return {
    connect: (handler) => handlers.push(handler as (...args: unknown[]) => void),
    fire: (...args) => handlers.forEach((handler) => handler(...args)),
  };
}

const source = readFileSync(join(__dirname, "../../src/platform/page_bridge.js"), "utf8").replace(
  "__PLATFORM__",
  "linux",
);

// A host that answers each request with `answer` and can emit events.
function installFakeHost(answer: (name: string, args: unknown) => [boolean, unknown]) {
  const reply = signal();
  const event = signal();
  const requests: { name: string; args: unknown }[] = [];
  let ready: () => void = () => {};
  const bridge = {
    reply,
    event,
    request(id: number, name: string, argsJson: string) {
      const args = JSON.parse(argsJson);
      requests.push({ name, args });
      const [ok, value] = answer(name, args);
      queueMicrotask(() => reply.fire(id, ok, JSON.stringify(value)));
    },
  };
  const window: Record<string, unknown> = {};
  const connect = () => ready();
  new Function("window", "QWebChannel", "qt", "location", source)(
    window,
    function (_transport: unknown, callback: (channel: unknown) => void) {
      ready = () => callback({ objects: { bridge } });
    },
    { webChannelTransport: {} },
    { href: "tavelin://localhost/" },
  );
  return {
    host: window.__TAVELIN__ as HostTransport,
    requests,
    connect,
    emit: (name: string, payload: unknown) => event.fire(name, JSON.stringify(payload)),
  };
}

describe("page bridge", () => {
  let listenerId: number;
  beforeEach(() => {
    listenerId = 0;
  });
  const answer = (name: string, args: unknown): [boolean, unknown] => {
    if (name === "get_startup_file") return [true, null];
    if (name === "plugin:event|listen") return [true, ++listenerId];
    if (name === "plugin:event|unlisten") return [true, null];
    if (name === "fails") return [false, "Command fails not found"];
    return [true, name === "nothing" ? null : { echoed: args }];
  };

  it("queues calls made before the channel is ready and answers them in order", async () => {
    const fake = installFakeHost(answer);
    const results = [fake.host.invoke("nothing"), fake.host.invoke("echo", { a: 1 })];
    fake.connect();
    expect(await Promise.all(results)).toEqual([null, { echoed: { a: 1 } }]);
    expect(fake.requests).toEqual([
      { name: "get_startup_file", args: {} },
      { name: "nothing", args: {} },
      { name: "echo", args: { a: 1 } },
    ]);
  });

  it("rejects with the host's error text", async () => {
    const fake = installFakeHost(answer);
    fake.connect();
    await expect(fake.host.invoke("fails")).rejects.toBe("Command fails not found");
  });

  it("delivers events only between listen and unsubscribe", async () => {
    const fake = installFakeHost(answer);
    fake.connect();
    const seen: unknown[] = [];
    fake.emit("file-opened", "/early.tvl");
    const unlisten = await fake.host.listen("file-opened", (record) => seen.push(record));
    fake.emit("file-opened", "/a.tvl");
    fake.emit("other", "/ignored.tvl");
    unlisten();
    fake.emit("file-opened", "/late.tvl");
    expect(seen).toEqual([{ event: "file-opened", id: 1, payload: "/a.tvl" }]);
    await Promise.resolve();
    expect(fake.requests.map((r) => r.name)).toEqual([
      "get_startup_file",
      "plugin:event|listen",
      "plugin:event|unlisten",
    ]);
  });

  it("does not deliver an event to a listener removed while the event is being delivered", async () => {
    const fake = installFakeHost(answer);
    fake.connect();
    const seen: string[] = [];
    let unlistenSecond: () => void = () => {};
    await fake.host.listen("file-opened", () => {
      seen.push("first");
      unlistenSecond();
    });
    unlistenSecond = await fake.host.listen("file-opened", () => seen.push("second"));
    fake.emit("file-opened", "/a.tvl");
    fake.emit("file-opened", "/b.tvl");
    expect(seen).toEqual(["first", "first"]);
  });

  describe("asks for the start-up document as the page is created, for the page to take once", () => {
    const path = "/home/me/start.tvl";
    it.each([
      ["no document", null, [true, null], null, ["get_startup_file"]],
      [
        "a document, kept for a fetch",
        path,
        [true, "/document-text/1"],
        { path, address: "/document-text/1" },
        ["get_startup_file", "open_document_text"],
      ],
      [
        "a document the host cannot read",
        path,
        [false, "failed to read " + path + ": the file is not UTF-8 text"],
        { path, refusal: "failed to read " + path + ": the file is not UTF-8 text" },
        ["get_startup_file", "open_document_text"],
      ],
    ])("%s", async (_what, startupFile, opened, expected, asked) => {
      const fake = installFakeHost((name, args) => {
        if (name === "get_startup_file") return [true, startupFile];
        if (name === "open_document_text") {
          expect(args).toEqual({ path });
          return opened as [boolean, unknown];
        }
        return answer(name, args);
      });
      fake.connect();
      const taken = await fake.host.takeStartupDocument!();
      const seen =
        taken === null
          ? null
          : await taken.address.then(
              (address) => ({ path: taken.path, address }),
              (refusal: unknown) => ({ path: taken.path, refusal }),
            );
      expect(seen).toEqual(expected);
      expect(fake.requests.map((r) => r.name)).toEqual(asked);
      // Handed out once: the page asks the host itself after that.
      expect(fake.host.takeStartupDocument!()).toBeNull();
    });
  });

  describe("fetches a document text in pieces, on the page's thread where no worker can be made", () => {
    const text = '[{"text":"café"}]';
    const bytes = new TextEncoder().encode(text).length;
    afterEach(() => {
      delete (globalThis as { XMLHttpRequest?: unknown }).XMLHttpRequest;
    });
    it.each([
      ["every byte of the announced length is in", text, [text], bytes, true],
      ["part of the announced length is in", text, [text.slice(0, 5)], bytes, false],
      ["no length is announced", text, [text], null, false],
      // The engine's decoder gives none of it before the end.
      ["a body shorter than a byte order mark is in", "[]", ["[]"], 2, false],
    ])("%s: done before the request ends: %s", async (_what, body, chunks, total, early) => {
      globalThis.XMLHttpRequest = StreamedRequest as unknown as typeof XMLHttpRequest;
      const fake = installFakeHost(answer);
      let fetched: string | null = null;
      let text = "";
      const fetching = fake.host.fetchText!("/document-text/1")
        .read((piece) => (text += piece))
        .then(() => (fetched = text));
      const request = StreamedRequest.last;
      expect(request.address).toBe("tavelin://localhost/document-text/1");
      for (const chunk of chunks) request.arrive(chunk, total);
      await settled();
      expect([fetched, request.aborted]).toEqual(early ? [body, true] : [null, false]);
      if (!early) request.end(200, body);
      expect(await fetching).toBe(body);
    });

    it("keeps the pieces that come before the text is read, then hands each on as it comes", async () => {
      globalThis.XMLHttpRequest = StreamedRequest as unknown as typeof XMLHttpRequest;
      const fetched = installFakeHost(answer).host.fetchText!("/document-text/1");
      const request = StreamedRequest.last;
      request.arrive('[{"a":', 19);
      request.arrive('"b"},', 19);
      const pieces: string[] = [];
      const reading = fetched.read((piece) => pieces.push(piece));
      expect(pieces).toEqual(['[{"a":', '"b"},']);
      request.arrive('{"c":1}]', 19);
      await reading;
      expect(pieces).toEqual(['[{"a":', '"b"},', '{"c":1}]']);
      await expect(fetched.read(() => {})).rejects.toThrow("the text was read already");
    });

    it("ends the reading with what the reader throws, and hands it nothing more", async () => {
      globalThis.XMLHttpRequest = StreamedRequest as unknown as typeof XMLHttpRequest;
      const fetched = installFakeHost(answer).host.fetchText!("/document-text/1");
      const request = StreamedRequest.last;
      const pieces: string[] = [];
      const reading = fetched.read((piece) => {
        pieces.push(piece);
        throw new Error("no room");
      });
      request.arrive("[", 3);
      request.arrive("]", 3);
      await expect(reading).rejects.toThrow("no room");
      expect(pieces).toEqual(["["]);
    });

    it.each([
      ["the address serves nothing", (request: StreamedRequest) => request.end(404, ""), "Error: status 404"],
      [
        "the request is refused",
        (request: StreamedRequest) => request.onerror?.(),
        "Error: the request was refused",
      ],
    ])("fails with its reason when %s", async (_what, settle, reason) => {
      globalThis.XMLHttpRequest = StreamedRequest as unknown as typeof XMLHttpRequest;
      const fetching = installFakeHost(answer).host.fetchText!("/document-text/1").read(() => {});
      settle(StreamedRequest.last);
      await expect(fetching.catch(String)).resolves.toBe(reason);
    });

    it("fetches the start-up document's text as soon as the host answers its address", async () => {
      globalThis.XMLHttpRequest = StreamedRequest as unknown as typeof XMLHttpRequest;
      const fake = installFakeHost((name, args) => {
        if (name === "get_startup_file") return [true, "/home/me/start.tvl"];
        if (name === "open_document_text") return [true, "/document-text/7"];
        return answer(name, args);
      });
      fake.connect();
      await settled();
      // Asked before the page takes the document.
      const request = StreamedRequest.last;
      expect(request.address).toBe("tavelin://localhost/document-text/7");
      request.end(200, "[]");
      const taken = await fake.host.takeStartupDocument!();
      const pieces: string[] = [];
      await (await taken!.text).read((piece) => pieces.push(piece));
      expect(pieces).toEqual(["[]"]);
    });
  });

  it("names the platform and cannot be replaced by the page", () => {
    const fake = installFakeHost(answer);
    expect(fake.host.platform).toBe("linux");
    expect(Object.isFrozen(fake.host)).toBe(true);
  });
});

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

// A request whose body arrives as the test says, and whose end comes only when the test says so.
class StreamedRequest {
  static last: StreamedRequest;
  address = "";
  status = 0;
  responseText = "";
  aborted = false;
  onprogress: ((event: { lengthComputable: boolean; loaded: number; total: number }) => void) | null = null;
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  constructor() {
    StreamedRequest.last = this;
  }
  open(_method: string, address: string): void {
    this.address = address;
  }
  send(): void {}
  abort(): void {
    this.aborted = true;
  }
  arrive(text: string, total: number | null): void {
    this.status = 200;
    this.responseText += text;
    const loaded = new TextEncoder().encode(this.responseText).length;
    this.onprogress?.({ lengthComputable: total !== null, loaded, total: total ?? 0 });
  }
  end(status: number, body: string): void {
    this.status = status;
    this.responseText = body;
    this.onload?.();
  }
}
