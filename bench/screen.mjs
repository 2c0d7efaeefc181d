// What the user sees and does, at the X server: a display whose framebuffer the benchmark can read
// (Xvfb keeps it in a file in the XWD format), real X input through one long-running xdotool, and
// a watch of the framebuffer for the first change after an input.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { Worker } from "node:worker_threads";
import { startDisplay } from "../e2e/harness.mjs";

/** Milliseconds since the epoch, with a fraction; comparable between threads. */
export const now = () => performance.timeOrigin + performance.now();

/**
 * Starts Xvfb with its framebuffer in a file, and a window manager; answers the display's name,
 * the framebuffer file and a stop function.
 */
export async function startScreen() {
  const fbDir = mkdtempSync(join(tmpdir(), "tavelin-bench-fb-"));
  const { name: display, xvfb, wm } = await startDisplay(["-fbdir", fbDir]);
  const stop = () => {
    wm.kill("SIGKILL");
    xvfb.kill("SIGKILL");
    rmSync(fbDir, { recursive: true, force: true });
  };
  process.on("exit", stop);
  return { display, framebuffer: join(fbDir, "Xvfb_screen0"), stop };
}

/**
 * Real X input: one xdotool reading commands from its input, so that a command costs no process
 * start. `send` answers the moment the command was handed over, once xdotool has carried it out.
 */
export function startXInput(display) {
  const child = spawn("xdotool", ["-"], {
    stdio: ["pipe", "pipe", "ignore"],
    env: { ...process.env, DISPLAY: display },
  });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on("line", (line) => waiting.shift()?.(line));
  const run = (command) =>
    new Promise((resolve) => {
      // The location printed after the command tells that xdotool has carried it out.
      waiting.push(resolve);
      child.stdin.write(`${command}\ngetmouselocation\n`);
    });
  return {
    async send(command) {
      const at = now();
      await run(command);
      return at;
    },
    /** The first visible window of the process. */
    async windowOf(pid) {
      const search = spawn("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], {
        env: { ...process.env, DISPLAY: display },
      });
      let output = "";
      search.stdout.on("data", (chunk) => (output += chunk));
      await new Promise((resolve) => search.once("exit", resolve));
      const id = output.trim().split("\n")[0];
      if (!id) throw new Error(`no window of process ${pid}`);
      return id;
    },
    stop() {
      child.stdin.end();
      child.kill();
    },
  };
}

/** Watches the framebuffer file on a thread of its own, so that its reads time nothing else. */
export function watchFramebuffer(file) {
  const worker = new Worker(new URL("./framebuffer-worker.mjs", import.meta.url), { workerData: { file } });
  let nextId = 0;
  const answers = new Map();
  worker.on("message", ({ id, value }) => {
    answers.get(id)?.(value);
    answers.delete(id);
  });
  const ask = (message) =>
    new Promise((resolve) => {
      const id = ++nextId;
      answers.set(id, resolve);
      worker.postMessage({ id, ...message });
    });
  return {
    /**
     * Runs `input` (which answers the moment of the input) once the screen has been still for a
     * while, and answers the milliseconds from the input to the first change of the screen after
     * it; null when nothing changes within `timeout`.
     */
    async inputToPixels(input, { timeout = 60000 } = {}) {
      return (await this.inputToResult(input, { timeout })).first;
    },
    /**
     * As inputToPixels, and where a screen `region` is given, also the milliseconds to the last
     * change of that region before it stays still for 150 ms: the input's result as the user
     * sees it once it has landed, where the first change may be only its start (`settled`).
     */
    async inputToResult(input, { timeout = 60000, region = null } = {}) {
      await ask({ type: "still", ms: 150, timeout: 3000 });
      await ask({ type: "baseline" });
      const changed = ask({ type: "change", timeout });
      const settled = region === null ? null : ask({ type: "settle", region, ms: 150, timeout });
      const inputAt = await input();
      const since = (at) => (at === null ? null : Math.max(0, at - inputAt));
      return { first: since(await changed), settled: since(await settled) };
    },
    stop() {
      return worker.terminate();
    },
  };
}
