// A page whose process dies is noticed: the window loads the interface again with the document
// it had open, read from its file, says what happened, and goes on saving.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { attachTestHarness, launch, makeHome, testBuildPath, waitFor } from "./harness.mjs";
import { itemId, openDocument, readDocument, updateText, writeDocument } from "./document-window.mjs";

let app;
after(async () => {
  await app?.stop();
  app?.cleanup();
});

/**
 * The ids of the page processes that descend from `root`: the engine forks each renderer from its
 * zygote, whose command line the renderer keeps.
 */
function rendererProcesses(root) {
  const rows = execFileSync("ps", ["-eo", "pid=,ppid=,args="], { encoding: "utf8" })
    .split("\n")
    .map((line) => /^\s*(\d+)\s+(\d+)\s+(.*)$/.exec(line))
    .filter(Boolean)
    .map(([, pid, ppid, args]) => ({ pid: Number(pid), ppid: Number(ppid), args }));
  const byPid = new Map(rows.map((row) => [row.pid, row]));
  const descends = (row) => {
    for (let at = row; at; at = byPid.get(at.ppid)) if (at.pid === root) return true;
    return false;
  };
  const zygote = (row) => row?.args.includes("--type=zygote");
  return rows
    .filter((row) => zygote(row) && zygote(byPid.get(row.ppid)) && descends(row))
    .map((row) => row.pid);
}

const shownRows = (page) =>
  page
    .evaluate(() =>
      [...document.querySelectorAll(".column-place .item .editor")].map((editor) => editor.textContent),
    )
    // The page being loaded again has no document to read yet.
    .catch(() => []);

test("a page process killed with SIGKILL: the window shows the document again from its file and says so", async () => {
  const home = makeHome();
  const path = join(home, "plan.tvl");
  writeDocument(path, [
    ["Milk", "root"],
    ["Bread", "root"],
  ]);
  app = await launch({ home, program: testBuildPath });
  await attachTestHarness(app.page);
  await openDocument(app.page, path);
  await updateText(app.page, itemId("Milk"), "Milk and eggs");
  await waitFor(() => readDocument(path)[0].text === "Milk and eggs", { what: "the edit in the file" });

  const renderers = rendererProcesses(app.child.pid);
  assert.ok(renderers.length > 0, "the page's process is found");
  for (const pid of renderers) process.kill(pid, "SIGKILL");

  await waitFor(async () => (await shownRows(app.page)).join("|") === "Milk and eggs|Bread", {
    what: "the document shown again",
  });
  const notices = await app.page.evaluate(() =>
    [...document.querySelectorAll(".toast")].map((toast) => toast.textContent),
  );
  assert.ok(
    notices.some((text) =>
      /The window's page was killed .* loaded again; the document was opened again/.test(text),
    ),
    JSON.stringify(notices),
  );
  assert.match(app.output(), /💥 APP - The window's page was killed/);

  // The new page saves as the first did.
  await waitFor(() => app.page.evaluate(() => window.__TAVELIN_TEST__ !== undefined), {
    what: "the harness",
  });
  await updateText(app.page, itemId("Bread"), "Bread, sliced");
  await waitFor(() => readDocument(path)[1].text === "Bread, sliced", { what: "the new page's save" });
  await app.browser.disconnect();
  app.child.kill("SIGTERM");
  assert.deepEqual(await app.exited, { code: 0, signal: null });
});
