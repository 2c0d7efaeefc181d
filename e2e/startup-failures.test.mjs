import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { writeFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { makeHome, programPath, ensureDisplay, launch } from "./harness.mjs";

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

// The harness waits on the program's own word that its DevTools listen, or on its end: a start
// that fails is told at once, with the program's output, and not after a wait.
test("a program that ends before its DevTools endpoint opens fails the launch with its exit and output", async () => {
  const home = makeHome();
  const notAFolder = join(home, "data-file");
  writeFileSync(notAFolder, "");
  try {
    await assert.rejects(launch({ home, env: { XDG_DATA_HOME: notAFolder } }), (error) => {
      assert.match(error.message, /^the program exited \(101\) before its DevTools endpoint opened/);
      assert.match(error.message, /log folder/);
      return true;
    });
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
