// A private CUPS scheduler for the printing tests: its own configuration, spool, cache, logs and
// socket in a fresh temporary folder, started and ended by its process id, so that the machine's
// own printers and scheduler are never touched. Its raw queues copy every job's bytes to a file.
import { spawn, execFileSync } from "node:child_process";
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The backend of every queue: CUPS runs it as lp with the job on its standard input (or in the
// file named by its sixth argument); it writes the bytes to "<folder>/<job id>.part" and renames
// the file once complete, so that a reader never sees half a job.
const captureBackend = `#!/bin/sh
# Without arguments CUPS asks which devices the backend finds: none.
[ "$#" -eq 0 ] && exit 0
folder="\${DEVICE_URI#capture:}"
cat \${6:+"$6"} > "$folder/$1.part" || exit 1
mv "$folder/$1.part" "$folder/$1"
`;

// ipptool's request for the format a job's client supplied, for the job named by "job".
const getJobFormatRequest = `{
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR integer job-id $job
  ATTR name requesting-user-name root
  ATTR keyword requested-attributes document-format-supplied
  DISPLAY document-format-supplied
}
`;

function cupsConfig(flag) {
  return execFileSync("cups-config", [flag], { encoding: "utf8" }).trim();
}

function filesConf(root) {
  return [
    `ServerRoot ${join(root, "etc")}`,
    `RequestRoot ${join(root, "spool")}`,
    `TempDir ${join(root, "spool", "tmp")}`,
    `CacheDir ${join(root, "cache")}`,
    `StateDir ${join(root, "state")}`,
    `DataDir ${cupsConfig("--datadir")}`,
    `ServerBin ${join(root, "bin")}`,
    `ErrorLog ${join(root, "log", "error_log")}`,
    `AccessLog ${join(root, "log", "access_log")}`,
    `PageLog ${join(root, "log", "page_log")}`,
    `Printcap ${join(root, "printcap")}`,
    "User lp",
    "Group lp",
    "SystemGroup root",
    "",
  ].join("\n");
}

function schedulerConf(socket) {
  return [
    `Listen ${socket}`,
    "Browsing Off",
    "WebInterface No",
    "LogLevel warn",
    "DefaultAuthType None",
    "<Location />",
    "  Order allow,deny",
    "  Allow localhost",
    "</Location>",
    "<Policy default>",
    "  <Limit All>",
    "    Order deny,allow",
    "  </Limit>",
    "</Policy>",
    "",
  ].join("\n");
}

// The server programs are the system's, plus the capture backend.
function serverBin(root) {
  const system = cupsConfig("--serverbin");
  const bin = join(root, "bin");
  mkdirSync(join(bin, "backend"), { recursive: true, mode: 0o755 });
  for (const name of readdirSync(system)) {
    if (name !== "backend") symlinkSync(join(system, name), join(bin, name));
  }
  for (const name of readdirSync(join(system, "backend"))) {
    symlinkSync(join(system, "backend", name), join(bin, "backend", name));
  }
  writeFileSync(join(bin, "backend", "capture"), captureBackend, { mode: 0o755 });
}

/**
 * Starts the scheduler and waits until it answers. `env` is what a client needs to reach it.
 */
export async function startScheduler() {
  const root = mkdtempSync(join(tmpdir(), "tavelin-cups-"));
  // The backends run as lp: they must reach their programs and write their captures.
  chmodSync(root, 0o755);
  for (const folder of ["etc", "spool", "spool/tmp", "cache", "state", "log"]) {
    mkdirSync(join(root, folder), { mode: 0o755 });
  }
  const captures = join(root, "captures");
  mkdirSync(captures);
  chmodSync(captures, 0o777);
  serverBin(root);
  const socket = join(root, "cups.sock");
  writeFileSync(join(root, "etc", "cups-files.conf"), filesConf(root));
  writeFileSync(join(root, "etc", "cupsd.conf"), schedulerConf(socket));

  let output = "";
  const child = spawn(
    "cupsd",
    ["-f", "-c", join(root, "etc", "cupsd.conf"), "-s", join(root, "etc", "cups-files.conf")],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const exited = new Promise((resolve) => child.once("exit", resolve));

  const errorLog = () => {
    const path = join(root, "log", "error_log");
    return existsSync(path) ? readFileSync(path, "utf8") : "";
  };
  const client = (program, args) =>
    execFileSync(program, ["-h", socket, ...args], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });

  const scheduler = {
    root,
    socket,
    pid: child.pid,
    // CUPS reads a relative CUPS_SERVER as a host name: the socket path is absolute.
    env: { CUPS_SERVER: socket },
    /** Adds an enabled raw queue whose jobs land in the capture folder. */
    addQueue(name, { isDefault = false } = {}) {
      client("lpadmin", ["-p", name, "-E", "-v", `capture:${captures}`]);
      if (isDefault) client("lpadmin", ["-d", name]);
    },
    deleteQueue(name) {
      client("lpadmin", ["-x", name]);
    },
    /** Pauses a queue: it still takes jobs, and holds them. */
    disable(name) {
      client("cupsdisable", [name]);
    },
    enable(name) {
      client("cupsenable", [name]);
    },
    /** Every completed job's bytes, by job id in the order they arrived. */
    captured() {
      return readdirSync(captures)
        .filter((name) => /^\d+$/.test(name))
        .sort((a, b) => Number(a) - Number(b))
        .map((name) => readFileSync(join(captures, name)));
    },
    /** The ids of the jobs made so far, and of those still waiting or printing. */
    jobs() {
      const ids = (text) => [...text.matchAll(/^\S+-(\d+)\s/gm)].map((match) => Number(match[1]));
      return { all: ids(client("lpstat", ["-W", "all", "-o"])), open: ids(client("lpstat", ["-o"])) };
    },
    /** The document format the client named for job `id` ("application/octet-stream" has it typed). */
    suppliedFormat(id) {
      const request = join(root, "get-job-format.test");
      writeFileSync(request, getJobFormatRequest);
      const csv = execFileSync(
        "ipptool",
        ["-c", "-d", `job=${id}`, `ipp://${encodeURIComponent(socket)}/`, request],
        {
          encoding: "utf8",
        },
      );
      return csv.trim().split("\n")[1];
    },
    /** Stops answering (SIGSTOP) until `resume`. */
    stall() {
      process.kill(child.pid, "SIGSTOP");
    },
    resume() {
      process.kill(child.pid, "SIGCONT");
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        process.kill(child.pid, "SIGCONT");
        child.kill("SIGTERM");
        const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
        await exited;
        clearTimeout(timer);
      }
      rmSync(root, { recursive: true, force: true });
    },
  };

  try {
    for (let tries = 0; ; tries++) {
      if (child.exitCode !== null) throw new Error(`cupsd exited:\n${output}\n${errorLog()}`);
      let status = "";
      try {
        status = client("lpstat", ["-r"]).trim();
      } catch {
        // Not listening yet.
      }
      // lpstat exits 0 also when the scheduler is down: only this text says it runs.
      if (status === "scheduler is running") break;
      if (tries > 150) throw new Error(`cupsd did not start:\n${output}\n${errorLog()}`);
      await sleep(100);
    }
  } catch (error) {
    await scheduler.stop();
    throw error;
  }
  return scheduler;
}
