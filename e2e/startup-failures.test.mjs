import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { writeFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { makeHome, programPath, ensureDisplay } from "./harness.mjs";

test("a log folder that cannot be made ends start-up with exit code 101", async () => {
  const display = await ensureDisplay();
  const home = makeHome();
  const notAFolder = join(home, "data-file");
  writeFileSync(notAFolder, "");
  const result = spawnSync(programPath, [], {
    env: { PATH: process.env.PATH, HOME: home, DISPLAY: display, XDG_DATA_HOME: notAFolder },
    encoding: "utf8",
    timeout: 20000,
  });
  rmSync(home, { recursive: true, force: true });
  assert.equal(result.status, 101);
  assert.match(result.stderr, /log folder/);
});
