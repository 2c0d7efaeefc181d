// The document text's way from the host: the address `open_document_text` answers, fetched once.
import { afterEach, describe, expect, it } from "vitest";
import { setHostTransport } from "./bridge";
import { readDocumentFile } from "./files";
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

afterEach(() => setHostTransport(undefined));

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
