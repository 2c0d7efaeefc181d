// Runs every benchmark (bench/*.bench.mjs) one after another; each writes its results under
// build/bench/.
import { spawnSync } from "node:child_process";
import { mkdirSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
mkdirSync(join(here, "..", "build", "bench"), { recursive: true });
let failed = false;
for (const name of readdirSync(here)
  .filter((file) => file.endsWith(".bench.mjs"))
  .sort()) {
  console.log(`== ${name}`);
  const result = spawnSync(process.execPath, [join(here, name)], { stdio: "inherit" });
  if (result.status !== 0) {
    console.error(`${name} failed (${result.status ?? result.signal})`);
    failed = true;
  }
}
process.exit(failed ? 1 : 0);
