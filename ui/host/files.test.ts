// The document text's way from the host: the address `open_document_text` answers, fetched once.
import { afterEach, describe, expect, it } from "vitest";
import { setHostTransport } from "./bridge";
import { documentPieces, readDocumentFile, type DocumentPieces } from "./files";
import { documentTextAddress, fetchKeptText } from "../documents/testing/fake-host";

const path = "/home/me/lists/home.tvl";

function hostAnswering(answer: () => Promise<string>) {
  setHostTransport({
    platform: "linux",
    listen: async () => () => {},
    fetchText: fetchKeptText,
    invoke: async (name, args) => {
      expect([name, args]).toEqual(["open_document_text", { path }]);
      return answer();
    },
  });
}

afterEach(() => setHostTransport(undefined));

/** The whole text of a document's pieces. */
async function wholeText(pieces: DocumentPieces): Promise<string> {
  let text = "";
  await pieces((piece) => (text += piece));
  return text;
}

describe("readDocumentFile", () => {
  it.each([
    ["plain text", "[]"],
    ["text beyond ASCII", '[{"text":"✓ 🍎 café"}]'],
  ])("gives the fetched body as text: %s", async (_what, text) => {
    hostAnswering(async () => documentTextAddress(text));
    expect(await wholeText(readDocumentFile(path))).toBe(text);
  });

  it("fails, naming the path, when the address serves nothing (any more)", async () => {
    const address = documentTextAddress("[]");
    hostAnswering(async () => address);
    expect(await wholeText(readDocumentFile(path))).toBe("[]");
    await expect(wholeText(readDocumentFile(path))).rejects.toBe(
      "failed to read " + path + ": its text could not be fetched from the host (Error: status 404)",
    );
  });

  it.each([
    ["a file that is UTF-8", "", false],
    ["a file that held bytes that are not", "#replaced-bytes", true],
  ])("tells whether the host replaced bytes: %s", async (_what, mark, replacedBytes) => {
    const text = '[{"text":"caf\ufffd"}]';
    hostAnswering(async () => documentTextAddress(text) + mark);
    let read = "";
    const end = await readDocumentFile(path)((piece) => (read += piece));
    expect([read, end]).toEqual([text, { replacedBytes }]);
  });

  it("passes the host's refusal on as it is", async () => {
    const refusal = "failed to read " + path + ": No such file or directory";
    hostAnswering(() => Promise.reject(refusal));
    await expect(wholeText(readDocumentFile(path))).rejects.toBe(refusal);
  });
});

describe("documentPieces", () => {
  it.each([
    [
      "takes the text of a fetch begun already",
      () => ({ read: async (onPiece: (piece: string) => void) => ["[", "]"].forEach(onPiece) }),
      { text: "[]" },
    ],
    [
      "names the path when a fetch begun already fails",
      () => ({ read: () => Promise.reject(new Error("status 404")) }),
      {
        failure:
          "failed to read " + path + ": its text could not be fetched from the host (Error: status 404)",
      },
    ],
  ])("%s", async (_what, fetched, outcome) => {
    // No transport is placed: a fetch begun already needs none.
    const got = await wholeText(
      documentPieces(path, Promise.resolve("/document-text/1"), Promise.resolve(fetched())),
    ).then(
      (text) => ({ text }),
      (failure: unknown) => ({ failure }),
    );
    expect(got).toEqual(outcome);
  });

  it("passes on what the reader of the pieces threw as it is, not as a failed fetch", async () => {
    const fetched = { read: async (onPiece: (piece: string) => void) => onPiece("[") };
    const own = new RangeError("the reader's own reason");
    await expect(
      documentPieces(
        path,
        Promise.resolve("/document-text/1"),
        Promise.resolve(fetched),
      )(() => {
        throw own;
      }),
    ).rejects.toBe(own);
  });
});
