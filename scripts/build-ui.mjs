// Builds the interface: the type check, the release interface (build/ui-dist) and the test
// build's (build/ui-dist-test, `--mode test-build`; left out with `--release-only`), side by side.
// Each is mostly one thread, so on a small machine the three together take little longer than the
// slowest.
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("..", import.meta.url));
const tool = (name) => fileURLToPath(new URL(`../node_modules/.bin/${name}`, import.meta.url));
const tsc = tool("tsc");
const vite = tool("vite");

const testBuild = [vite, "build", "--mode", "test-build", "--logLevel", "warn"];
// `--release-only`, for an install: the test build's interface is left out.
const steps = [
  [tsc, "--noEmit", "-p", "tsconfig.json"],
  [vite, "build", "--logLevel", "warn"],
].concat(process.argv.includes("--release-only") ? [] : [testBuild]);

const codes = await Promise.all(
  steps.map(
    (args) =>
      new Promise((resolve) => {
        const [command, ...rest] = args;
        const child = spawn(command, rest, { cwd: root, stdio: "inherit" });
        child.once("error", (error) => {
          console.error(error);
          resolve(1);
        });
        child.once("exit", (code, signal) => resolve(code ?? (signal ? 1 : 0)));
      }),
  ),
);
const failed = steps.filter((_, index) => codes[index] !== 0);
for (const args of failed) console.error(`build-ui: failed: ${args.slice(1).join(" ")}`);
process.exit(failed.length === 0 ? 0 : 1);
