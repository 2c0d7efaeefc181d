// Quit signals at the moments a quit is hardest: in the first moments of the start, and while a
// script of the page holds one of its dialogs. Each ends as a normal exit, with code 0.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { launch, startProgram } from "./harness.mjs";

const running = [];
after(async () => {
  for (const app of running) {
    await app.stop();
    app.cleanup();
  }
});

for (const [signal, delay] of [
  ["SIGTERM", 100],
  ["SIGINT", 150],
  ["SIGHUP", 400],
]) {
  test(`${signal} ${delay} ms after the start ends the program with exit code 0`, async () => {
    const app = await startProgram();
    running.push(app);
    // The moment of the signal is what is tested: it is sent by the clock, not after a marker.
    const sent = new Promise((resolve) =>
      setTimeout(() => resolve(app.child.kill(signal)), Math.max(0, app.startedAt + delay - Date.now())),
    );
    assert.equal(await sent, true);
    assert.deepEqual(await app.exited, { code: 0, signal: null }, app.output());
  });
}

test("a script's alert, confirm and prompt are answered at once, and a quit signal then exits with 0", async () => {
  const app = await launch();
  running.push(app);
  // A dialog left up would keep this evaluation from answering: bounded by the program's exit.
  const answers = await Promise.race([
    app.page.evaluate(() => {
      alert("up");
      return [confirm("sure?"), prompt("name?", "x")];
    }),
    app.exited.then(() => "exited"),
  ]);
  assert.deepEqual(answers, [false, null]);
  // One more left up as the signal comes: the quit does not wait on it, nor abort.
  void app.page.evaluate(() => setTimeout(() => alert("still up"), 0)).catch(() => {});
  await app.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  await app.browser.disconnect();
  app.child.kill("SIGTERM");
  assert.deepEqual(await app.exited, { code: 0, signal: null }, app.output());
  assert.doesNotMatch(app.output(), /free\(\)|Aborted|panic/);
});
