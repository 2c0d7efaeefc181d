// @vitest-environment jsdom
import scrubCases from "../../tests/fixtures/personal-data-cases.json";
import { removePersonalData, withoutPersonalBreadcrumbData, withoutPersonalData } from "./personal-data";

describe("personal data in error reports", () => {
  const known = ["/srv/my lists/house.tvl", "C:\\Users\\Ada\\Shared Lists\\work.tvl"];

  it.each([
    ["saving /srv/my lists/house.tvl failed", "saving <document> failed"],
    ["C:\\Users\\Ada\\Shared Lists\\work.tvl: busy", "<document>: busy"],
    ["opened /tmp/other.TVL", "opened <document>"],
    ["~/My Lists/plan.tvl", "<document>"],
  ])("%j becomes %j", (text, expected) => {
    expect(withoutPersonalData(text, known)).toBe(expected);
  });

  // One known path inside another: the longer goes first, whatever the order they come in.
  it.each([
    { order: "inner first", documents: ["/srv/plan", "/old/srv/plan notes"] },
    { order: "outer first", documents: ["/old/srv/plan notes", "/srv/plan"] },
  ])("known paths one inside another, $order, are each replaced whole", ({ documents }) => {
    expect(withoutPersonalData("moved /old/srv/plan notes and /srv/plan", documents)).toBe(
      "moved <document> and <document>",
    );
  });

  // The host's tests read the same table: both layers scrub alike.
  it.each(scrubCases)("$text becomes $scrubbed", ({ text, scrubbed }) => {
    expect(withoutPersonalData(text, [])).toBe(scrubbed);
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

  it("keeps of a console line's arguments only texts, numbers and errors, without paths, and the kind of the rest", () => {
    const operation = {
      type: "update",
      property: "text",
      oldValue: "Call Dr Smith",
      newValue: "Call Dr Jones",
    };
    expect(
      withoutPersonalBreadcrumbData(
        {
          category: "console",
          level: "error",
          message: "Not in transaction [object Object]",
          data: {
            arguments: [
              "Not in transaction",
              operation,
              [operation],
              new Error("in /srv/a b/c.tvl"),
              3,
              null,
            ],
            logger: "console",
          },
        },
        { input: ["Not in transaction", operation] },
        [],
      ),
    ).toEqual({
      category: "console",
      level: "error",
      message: "Not in transaction [object Object]",
      data: {
        arguments: [
          "Not in transaction",
          "[object Object]",
          "[object Array]",
          "Error: in <document>",
          3,
          null,
        ],
        logger: "console",
      },
    });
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
