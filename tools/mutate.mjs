// Plants each fault of a list, one at a time, in a scratch copy of the checkout, runs the tests
// meant to catch it and prints whether they did: a fault that every run of its tier passes
// survived, and the tests around it want strengthening. The working tree is never written.
//
//   node tools/mutate.mjs [--list tools/mutations.json] [--only NAME]... [--since REV] [FILE]...
//                         [--runs N] [--scratch DIR] [--jobs N]
//
// FILEs (or the files changed since REV) keep only the faults planted in them. A fault names its
// file, the text to find there (exactly once), its replacement, and its tier: `ctest` (a -R
// pattern of the host's unit tests), `vitest` (test files), `build` (the host's unit tests must
// fail to build) or `e2e` (a whole-program test file, with `pattern` naming its tests; for the
// window's layer, which no unit test links). `runs` asks for several runs, for tests that draw
// random cases. A scratch folder given with --scratch is kept, and with it its host build, for the
// next call.
import { execFileSync, spawnSync } from "node:child_process";
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");

const { values: options, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    list: { type: "string", default: path.join(ROOT, "tools", "mutations.json") },
    only: { type: "string", multiple: true, default: [] },
    since: { type: "string" },
    runs: { type: "string" },
    scratch: { type: "string" },
    jobs: { type: "string", default: "6" },
  },
});

function run(command, args, cwd) {
  const started = Date.now();
  const result = spawnSync(command, args, { cwd, encoding: "utf8", maxBuffer: 256 * 1024 * 1024 });
  return {
    ok: result.status === 0,
    output: `${result.stdout ?? ""}${result.stderr ?? ""}${result.error ? String(result.error) : ""}`,
    seconds: (Date.now() - started) / 1000,
  };
}

/** The faults asked for: by name, by the files given, or by the files changed since a revision. */
function chosenFaults() {
  const faults = JSON.parse(readFileSync(options.list, "utf8"));
  const files = new Set(positionals.map((file) => path.relative(ROOT, path.resolve(file))));
  if (options.since)
    for (const file of execFileSync("git", ["diff", "--name-only", options.since], {
      cwd: ROOT,
      encoding: "utf8",
    })
      .split("\n")
      .filter(Boolean))
      files.add(file);
  return faults.filter(
    (fault) =>
      (options.only.length === 0 || options.only.includes(fault.name)) &&
      (files.size === 0 && !options.since ? true : files.has(fault.file)),
  );
}

/**
 * The checkout's files, tracked and new, copied where they differ, and those copied before that the
 * checkout no longer holds removed; node_modules is linked.
 */
function syncScratch(scratch) {
  const files = execFileSync("git", ["ls-files", "-co", "--exclude-standard", "-z"], {
    cwd: ROOT,
    encoding: "utf8",
  })
    .split("\0")
    .filter((file) => file && existsSync(path.join(ROOT, file)));
  const copiedList = path.join(scratch, ".mutate-files");
  const kept = new Set(files);
  if (existsSync(copiedList))
    for (const file of readFileSync(copiedList, "utf8").split("\n"))
      if (file && !kept.has(file)) rmSync(path.join(scratch, file), { force: true });
  writeFileSync(copiedList, files.join("\n"));
  for (const file of files) {
    const from = path.join(ROOT, file);
    const to = path.join(scratch, file);
    if (existsSync(to) && readFileSync(to).equals(readFileSync(from))) continue;
    mkdirSync(path.dirname(to), { recursive: true });
    copyFileSync(from, to);
  }
  const modules = path.join(scratch, "node_modules");
  if (!existsSync(modules)) symlinkSync(path.join(ROOT, "node_modules"), modules);
}

/** The host's unit tests of the scratch copy, built with the checkout's interface and asset generator. */
function configureHost(scratch) {
  const build = path.join(scratch, "build", "host");
  if (existsSync(path.join(build, "build.ninja"))) return build;
  const assetGen = path.join(ROOT, "build", "host", "asset_gen");
  const configured = run(
    "cmake",
    [
      "-S",
      scratch,
      "-B",
      build,
      "-G",
      "Ninja",
      "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
      `-DTAVELIN_UI_DIST=${path.join(ROOT, "build", "ui-dist")}`,
      `-DTAVELIN_UI_TEST_DIST=${path.join(ROOT, "build", "ui-dist-test")}`,
      ...(existsSync(assetGen) ? [`-DTAVELIN_ASSET_GEN=${assetGen}`] : []),
    ],
    scratch,
  );
  if (!configured.ok) throw new Error(`the scratch copy does not configure:\n${configured.output}`);
  return build;
}

const buildTarget = (build, target) =>
  run("cmake", ["--build", build, "-j", options.jobs, "--target", target], build);
const buildTests = (build) => buildTarget(build, "tavelin_tests");

/** One run of a fault's tier: whether it failed, and what said so. */
function runTier(fault, scratch, build) {
  if (fault.build || fault.ctest) {
    const built = buildTests(build);
    if (fault.build)
      return { failed: !built.ok, by: built.ok ? "built" : "the build", seconds: built.seconds };
    if (!built.ok) return { failed: true, by: "the build", seconds: built.seconds };
    const tested = run(
      "ctest",
      ["-R", fault.ctest, "--timeout", "60", "-j", options.jobs, "--output-on-failure"],
      build,
    );
    if (/No tests were found/.test(tested.output))
      return { failed: false, by: "no test matches", seconds: built.seconds };
    const failed = [...tested.output.matchAll(/^\s*\d+ - (\S+) \((\w+)\)$/gm)].map(
      ([, name, why]) => `${name} (${why})`,
    );
    return { failed: !tested.ok, by: failed[0] ?? "", seconds: built.seconds + tested.seconds };
  }
  if (fault.e2e) {
    const built = buildTarget(build, "tavelin_test_build");
    if (!built.ok) return { failed: true, by: "the build", seconds: built.seconds };
    const tested = run(
      "node",
      ["--test", "--test-concurrency=1", "--test-name-pattern", fault.pattern, fault.e2e],
      scratch,
    );
    if (/^# pass 0$/m.test(tested.output) && /^# fail 0$/m.test(tested.output))
      return { failed: false, by: "no test matches", seconds: built.seconds + tested.seconds };
    const failed = /^not ok \d+ - (.*)$/m.exec(tested.output);
    return { failed: !tested.ok, by: failed?.[1] ?? "", seconds: built.seconds + tested.seconds };
  }
  const tested = run("npx", ["vitest", "run", "--reporter=dot", ...fault.vitest], scratch);
  const failed = /Tests\s+(\d+) failed/.exec(tested.output);
  return { failed: !tested.ok, by: failed ? `${failed[1]} test(s)` : "", seconds: tested.seconds };
}

function tierOf(fault) {
  if (fault.build) return "build";
  if (fault.ctest) return `ctest -R ${fault.ctest}`;
  if (fault.e2e) return `${fault.e2e} "${fault.pattern}"`;
  return `vitest ${fault.vitest.join(" ")}`;
}

function main() {
  const faults = chosenFaults();
  if (faults.length === 0) {
    console.log("No fault of the list is planted in those files.");
    return 0;
  }
  const scratch = options.scratch
    ? path.resolve(options.scratch)
    : mkdtempSync(path.join(tmpdir(), "tavelin-mutate-"));
  if (scratch === ROOT || !path.relative(ROOT, scratch).startsWith(".."))
    throw new Error("the scratch folder must lie outside the checkout");
  mkdirSync(scratch, { recursive: true });
  const rows = [];
  try {
    syncScratch(scratch);
    const build = faults.some((fault) => fault.build || fault.ctest || fault.e2e)
      ? configureHost(scratch)
      : null;
    // Each tier must pass unchanged, or a failure says nothing of the fault.
    const unchanged = new Map();
    for (const fault of faults) {
      const tier = tierOf(fault);
      if (!unchanged.has(tier))
        unchanged.set(tier, fault.build ? !buildTests(build).ok : runTier(fault, scratch, build).failed);
    }
    for (const fault of faults) {
      const file = path.join(scratch, fault.file);
      const original = readFileSync(file, "utf8");
      const found = original.split(fault.find).length - 1;
      const row = { name: fault.name, file: fault.file, tier: tierOf(fault), result: "", by: "", seconds: 0 };
      rows.push(row);
      if (unchanged.get(row.tier)) {
        row.result = "tier fails unchanged";
        continue;
      }
      if (found !== 1) {
        row.result = found === 0 ? "text not found" : `text found ${found} times`;
        continue;
      }
      const runs = Number(options.runs ?? fault.runs ?? 1);
      writeFileSync(
        file,
        original.replace(fault.find, () => fault.replace),
      );
      let caught = 0;
      try {
        for (let n = 0; n < runs; n++) {
          const outcome = runTier(fault, scratch, build);
          row.seconds += outcome.seconds;
          if (outcome.failed) {
            caught++;
            row.by ||= outcome.by;
          }
        }
      } finally {
        writeFileSync(file, original);
      }
      row.result = caught === runs ? `caught ${caught}/${runs}` : `SURVIVED ${runs - caught}/${runs}`;
      console.error(`${row.name}: ${row.result}`);
    }
  } finally {
    if (!options.scratch) rmSync(scratch, { recursive: true, force: true });
  }
  const table = [
    ["fault", "file", "tier", "result", "failed first", "s"],
    ...rows.map((row) => [row.name, row.file, row.tier, row.result, row.by, row.seconds.toFixed(0)]),
  ];
  const widths = table[0].map((_, column) => Math.max(...table.map((line) => line[column].length)));
  const line = (cells) => `| ${cells.map((cell, column) => cell.padEnd(widths[column])).join(" | ")} |`;
  console.log(
    [line(table[0]), line(widths.map((width) => "-".repeat(width))), ...table.slice(1).map(line)].join("\n"),
  );
  return rows.every((row) => row.result.startsWith("caught")) ? 0 : 1;
}

process.exitCode = main();
