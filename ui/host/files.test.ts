// The document text's way from the host: the address `open_document_text` answers, fetched once.
import { afterEach, describe, expect, it } from "vitest";
import { setHostTransport } from "./bridge";
import { fetchDocumentText, readDocumentFile } from "./files";
import { documentTextAddress } from "../documents/testing/fake-host";

const path = "/home/me/lists/home.tvl";

function hostAnswering(answer: () => Promise<string>) {
  setHostTransport({
    platform: "linux",
    listen: async () => () => {},
    invoke: async (name, args) => {
      expect([name, args]).toEqual(["open_document_text", { path }]);
      return answer();
    },
  });
}

const realRequest = globalThis.XMLHttpRequest;
afterEach(() => {
  setHostTransport(undefined);
  globalThis.XMLHttpRequest = realRequest;
});

describe("readDocumentFile", () => {
  it.each([
    ["plain text", "[]"],
    ["text beyond ASCII", '[{"text":"✓ 🍎 café"}]'],
  ])("gives the fetched body as text: %s", async (_what, text) => {
    hostAnswering(async () => documentTextAddress(text));
    expect(await readDocumentFile(path)).toBe(text);
  });

  it("fails, naming the path, when the address serves nothing (any more)", async () => {
    const address = documentTextAddress("[]");
    hostAnswering(async () => address);
    expect(await readDocumentFile(path)).toBe("[]");
    await expect(readDocumentFile(path)).rejects.toBe(
      "failed to read " +
        path +
        ": its text could not be fetched from the host (Error: the request was refused)",
    );
  });

  it("passes the host's refusal on as it is", async () => {
    const refusal = "failed to read " + path + ": the file is not UTF-8 text";
    hostAnswering(() => Promise.reject(refusal));
    await expect(readDocumentFile(path)).rejects.toBe(refusal);
  });
});

// A request whose body arrives as the test says, and whose end comes only when the test says so.
class StreamedRequest {
  static last: StreamedRequest;
  status = 0;
  responseText = "";
  aborted = false;
  onprogress: ((event: { lengthComputable: boolean; loaded: number; total: number }) => void) | null = null;
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  constructor() {
    StreamedRequest.last = this;
  }
  open(): void {}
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
}

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("fetchDocumentText", () => {
  const text = '[{"text":"café"}]';
  const bytes = new TextEncoder().encode(text).length;
  it.each([
    ["every byte of the announced length is in", text, [text], bytes, true],
    ["part of the announced length is in", text, [text.slice(0, 5)], bytes, false],
    ["no length is announced", text, [text], null, false],
    // The engine's decoder gives none of it before the end.
    ["a body shorter than a byte order mark is in", "[]", ["[]"], 2, false],
  ])("%s: done before the request ends: %s", async (_what, body, chunks, total, early) => {
    globalThis.XMLHttpRequest = StreamedRequest as unknown as typeof XMLHttpRequest;
    let fetched: string | null = null;
    const fetching = fetchDocumentText(path, Promise.resolve("/document-text/1")).then(
      (got) => (fetched = got),
    );
    await settled();
    const request = StreamedRequest.last;
    for (const chunk of chunks) request.arrive(chunk, total);
    await settled();
    expect([fetched, request.aborted]).toEqual(early ? [body, true] : [null, false]);
    if (!early) {
      request.responseText = body;
      request.onload?.();
    }
    expect(await fetching).toBe(body);
  });
});
