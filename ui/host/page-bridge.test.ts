// The script the host injects into the page, run against a fake web channel.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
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
  new Function("window", "QWebChannel", "qt", source)(
    window,
    function (_transport: unknown, callback: (channel: unknown) => void) {
      ready = () => callback({ objects: { bridge } });
    },
    { webChannelTransport: {} },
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

  it("names the platform and cannot be replaced by the page", () => {
    const fake = installFakeHost(answer);
    expect(fake.host.platform).toBe("linux");
    expect(Object.isFrozen(fake.host)).toBe(true);
  });
});
