import { execFileSync } from "node:child_process";
import { sourceRevision } from "./source-revision";

describe("the source revision placed in the page", () => {
  it("is the checkout's HEAD, or the given revision in lower case", () => {
    const head = execFileSync("git", ["rev-parse", "HEAD"], { encoding: "utf8" }).trim();
    expect(sourceRevision(".", {})).toBe(head);
    expect(sourceRevision(".", { TAVELIN_SOURCE_REVISION: "ABCDEF0123456789ABCDEF0123456789ABCDEF01" })).toBe(
      "abcdef0123456789abcdef0123456789abcdef01",
    );
  });

  it("refuses a revision that is not 40 hexadecimal digits", () => {
    expect(() => sourceRevision(".", { TAVELIN_SOURCE_REVISION: "v1.2" })).toThrow(/not 40 hexadecimal/);
  });
});
