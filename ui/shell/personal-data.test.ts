import { removePersonalData, withoutPersonalData } from "./personal-data";

describe("personal data in error reports", () => {
  const known = ["/srv/my lists/house.tvl", "C:\\Users\\Ada\\Shared Lists\\work.tvl"];

  it.each([
    ["no path here", "no path here"],
    ["saving /srv/my lists/house.tvl failed", "saving <document> failed"],
    ["C:\\Users\\Ada\\Shared Lists\\work.tvl: busy", "<document>: busy"],
    ["opened /tmp/other.TVL", "opened <document>"],
    ['"file:///home/ada/a.tvl"', '"<document>"'],
    ["/home/ada/.config/x", "~/.config/x"],
    ["C:\\Users\\Zoe\\AppData", "~\\AppData"],
    ["/Users/zoe", "~"],
    ["list.tvlx stays", "list.tvlx stays"],
  ])("%j becomes %j", (text, expected) => {
    expect(withoutPersonalData(text, known)).toBe(expected);
  });

  it("reaches every text of an event and leaves other values", () => {
    const event = {
      message: "/home/ada/a.tvl",
      frames: [{ filename: "/home/ada/x.js", lineno: 3 }],
      level: null,
    };
    expect(removePersonalData(event, [])).toEqual({
      message: "<document>",
      frames: [{ filename: "~/x.js", lineno: 3 }],
      level: null,
    });
  });
});
