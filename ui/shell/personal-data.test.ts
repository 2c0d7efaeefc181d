// @vitest-environment jsdom
import { removePersonalData, withoutPersonalBreadcrumbData, withoutPersonalData } from "./personal-data";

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
    ["panic naming /tmp/x/Private Client Acme/secret plan.tvl now", "panic naming <document> now"],
    ["cannot open '/srv/Ada's Lists/plan (old).tvl': gone", "cannot open '<document>': gone"],
    ["copy /srv/a b/c.tvl to /srv/d e/f.TVL", "copy <document> to <document>"],
    ["C:\\Users\\Zoe\\Other Lists\\work.tvl: busy", "<document>: busy"],
    ["~/My Lists/plan.tvl", "<document>"],
    ["at file:///srv/my lists/a.tvl", "at <document>"],
    ["in /srv/x y/notes\nthen plan.tvl", "in /srv/x y/notes\nthen <document>"],
  ])("%j becomes %j", (text, expected) => {
    expect(withoutPersonalData(text, known)).toBe(expected);
  });

  it("reaches every text of an event, keys included, and leaves other values", () => {
    const event = {
      message: "/home/ada/a.tvl",
      frames: [{ filename: "/home/ada/x.js", lineno: 3 }],
      extra: { "/srv/Private Client Acme/secret plan.tvl": { "/home/ada/My Lists/b.tvl": true } },
      level: null,
    };
    expect(removePersonalData(event, [])).toEqual({
      message: "<document>",
      frames: [{ filename: "~/x.js", lineno: 3 }],
      extra: { "<document>": { "<document>": true } },
      level: null,
    });
  });

  it("turns what the console was handed into texts without paths, even a record that holds itself", () => {
    const record: Record<string, unknown> = { path: "/srv/a b/c.tvl" };
    record.self = record;
    expect(removePersonalData([new Error("no /srv/a b/c.tvl"), record, 4], [])).toEqual([
      "Error: no <document>",
      { path: "<document>", self: "[Circular ~]" },
      4,
    ]);
  });
});

describe("breadcrumbs", () => {
  /** A row's editor as the page draws it, with a title that the reporter would quote. */
  function editorTarget() {
    document.body.innerHTML =
      '<div class="column"><div class="item-text"><div class="editor" title="Call Dr Smith" aria-label="Call Dr Smith"></div></div></div>';
    return document.querySelector(".editor")!;
  }

  it.each(["ui.click", "ui.input"])("%s names its element by tags and classes only", (category) => {
    const target = editorTarget();
    const event = new MouseEvent("click", { bubbles: true });
    target.dispatchEvent(event);
    const breadcrumb = withoutPersonalBreadcrumbData(
      {
        category,
        message: 'div.item-text > div.editor[title="Call Dr Smith"]',
        data: { "ui.component_name": "ItemEditor" },
        timestamp: 5,
      },
      { event },
      [],
    );
    expect(breadcrumb).toEqual({
      category,
      timestamp: 5,
      message: "div.column > div.item-text > div.editor",
    });
  });

  it("keeps no message of an element it cannot see", () => {
    expect(
      withoutPersonalBreadcrumbData({ category: "ui.click", message: 'div[title="Call Dr Smith"]' }, {}, []),
    ).toEqual({ category: "ui.click", message: "<unknown>" });
  });

  it("scrubs a console breadcrumb as an event's message, its arguments included", () => {
    const path = "/srv/Private Client Acme/secret plan.tvl";
    expect(
      withoutPersonalBreadcrumbData(
        {
          category: "console",
          level: "log",
          message: `saving ${path}`,
          data: { arguments: ["saving", path], logger: "console" },
        },
        { input: ["saving", path] },
        [],
      ),
    ).toEqual({
      category: "console",
      level: "log",
      message: "saving <document>",
      data: { arguments: ["saving", "<document>"], logger: "console" },
    });
  });
});
