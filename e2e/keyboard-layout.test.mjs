// Shortcuts on a keyboard layout whose letters are not Latin: real X key events (xdotool) under
// the Russian layout, where the C key gives "с", still copy with Control held.
import { test, after, before } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import {
  attachTestHarness,
  ensureDisplay,
  invoke,
  launch,
  makeHome,
  testBuildPath,
  waitFor,
  xWindowState,
} from "./harness.mjs";
import { clickRow, openDocument, writeDocument } from "./document-window.mjs";

const home = makeHome();
const documentPath = join(home, "layouts.tvl");
// The C key of a PC keyboard, whatever the layout makes of it.
const keycodeOfC = "54";

let app;
let display;

const x = (program, ...args) =>
  execFileSync(program, args, { encoding: "utf8", env: { ...process.env, DISPLAY: display } });

before(async () => {
  writeDocument(documentPath, [
    ["milk", "root"],
    ["bread", "root"],
  ]);
  app = await launch({ home, program: testBuildPath });
  display = await ensureDisplay();
  await waitFor(() => xWindowState(display).viewable, { what: "the window to be shown" });
  await attachTestHarness(app.page);
  await openDocument(app.page, documentPath);
});

after(async () => {
  if (display) x("setxkbmap", "us");
  await app?.stop();
  app?.cleanup();
});

for (const layout of ["us", "ru"]) {
  test(`Ctrl+C on the ${layout} layout copies the selected row`, async () => {
    const { page } = app;
    x("setxkbmap", layout);
    assert.match(x("setxkbmap", "-query"), new RegExp(`layout:\\s+${layout}\\b`));
    await invoke(page, "plugin:clipboard-manager|write_text", { text: "nothing copied" });
    await clickRow(page, "bread");
    await waitFor(() => page.evaluate(() => window.__TAVELIN_TEST__.store.ui.selection.length === 1), {
      what: "the row to be selected",
    });
    // The key-down's own values, as the page saw them: the layout is in effect for it.
    await page.evaluate(() => {
      window.__keyC = null;
      window.addEventListener("keydown", function record(event) {
        if (event.code !== "KeyC") return;
        window.removeEventListener("keydown", record);
        window.__keyC = { key: event.key, ctrl: event.ctrlKey };
      });
    });
    x("xdotool", "key", "--clearmodifiers", `ctrl+${keycodeOfC}`);
    const seen = await waitFor(() => page.evaluate(() => window.__keyC), { what: "the key-down" });
    assert.deepEqual(seen, { key: layout === "ru" ? "с" : "c", ctrl: true });
    await waitFor(
      async () => (await invoke(page, "plugin:clipboard-manager|read_text")).value !== "nothing copied",
      {
        what: "the copy",
      },
    );
    assert.deepEqual(await invoke(page, "plugin:clipboard-manager|read_text"), {
      ok: true,
      value: "- [ ] bread",
    });
  });
}
