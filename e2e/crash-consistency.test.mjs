// Crash consistency: the real program is killed with SIGKILL while edits stream in, round after
// round. After every kill the document on disk must be a whole document holding one of the
// committed texts (or the text it had before the round), and the next start must open it.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { itemId, openDocument, writeDocument } from "./document-window.mjs";
import { attachTestHarness, launch, makeHome, testBuildPath } from "./harness.mjs";

const rounds = Number(process.env.TAVELIN_CRASH_ROUNDS ?? 100);
// Rounds run in lanes side by side, each with its own home and document, to keep the test short.
const lanes = 2;
const item = itemId("Stream");
const homes = [];
after(() => homes.forEach((home) => rmSync(home, { recursive: true, force: true })));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The texts of the document on disk by record, or the reason it is no whole document. */
function documentOnDisk(path) {
  const text = readFileSync(path, "utf8");
  try {
    const records = JSON.parse(text);
    return { ids: records.map((record) => record.id), text: records[0]?.text };
  } catch (error) {
    return { broken: `${error.message}: ${JSON.stringify(text.slice(0, 200))}` };
  }
}

/** Runs the rounds `first` to `last` on one document; answers how each round ended. */
async function lane(first, last) {
  const home = makeHome();
  homes.push(home);
  const path = join(home, "list.tvl");
  writeDocument(path, [
    ["Stream", "root"],
    ["Other", "root"],
  ]);
  let before = "Stream";
  const ends = [];
  for (let round = first; round <= last; round++) {
    const app = await launch({ home, program: testBuildPath });
    try {
      await attachTestHarness(app.page);
      // The start after the last kill opens what that kill left.
      await openDocument(app.page, path);
      const opened = await app.page.evaluate(
        (id) => window.__TAVELIN_TEST__.store.pool.getItemById(id).text,
        item,
      );
      assert.equal(opened, before, `round ${round}: the document opens with the text on disk`);
      // Commits every few milliseconds, each saved as the one before ends, until the kill.
      await app.page.evaluate(
        (id, round) => {
          const { store, commandMap } = window.__TAVELIN_TEST__;
          let edit = 0;
          setInterval(() => {
            edit++;
            store.transactions.transaction(
              () => store.pool.getItemById(id).updateText(`round ${round} edit ${edit}`),
              commandMap.ExitEditWithKeyboard,
            );
          }, 3);
        },
        item,
        round,
      );
      await sleep(40 + Math.floor(Math.random() * 400));
    } finally {
      app.child.kill("SIGKILL");
      await app.exited;
      await app.browser?.disconnect().catch(() => {});
    }
    const onDisk = documentOnDisk(path);
    assert.equal(onDisk.broken, undefined, `round ${round}: ${onDisk.broken}`);
    assert.deepEqual(onDisk.ids, [item, itemId("Other")], `round ${round}: every record is there`);
    const committed = new RegExp(`^round ${round} edit \\d+$`);
    assert.ok(
      onDisk.text === before || committed.test(onDisk.text),
      `round ${round}: ${JSON.stringify(onDisk.text)} is neither a committed text nor ${JSON.stringify(before)}`,
    );
    ends.push(onDisk.text === before ? "before" : "committed");
    before = onDisk.text;
    // A temporary file left by the kill is taken over by the next save; nothing else appears.
    assert.deepEqual(
      readdirSync(home).filter(
        (name) => name.startsWith("list.tvl") && !["list.tvl", "list.tvl.tmp"].includes(name),
      ),
      [],
    );
  }
  return ends;
}

test(`SIGKILL during a stream of edits, ${rounds} rounds: the document is always whole and opens`, async () => {
  const size = Math.ceil(rounds / lanes);
  const lanesDone = [];
  for (let first = 1; first <= rounds; first += size)
    lanesDone.push(lane(first, Math.min(rounds, first + size - 1)));
  const ends = (await Promise.all(lanesDone)).flat();
  assert.equal(ends.length, rounds);
  // Most kills land after some save ended; a stream that never saved would test nothing.
  assert.ok(ends.filter((end) => end === "committed").length > rounds / 2, ends.join(" "));
});
