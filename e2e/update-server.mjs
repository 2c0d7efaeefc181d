// The update server of the whole-program tests: a test authority and certificates made with
// openssl, installers signed with the test key by minisign, and e2e/update-server.py serving
// them over HTTPS on loopback in its own process group.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { repoRoot, waitFor } from "./harness.mjs";

const testSecretKey = join(repoRoot, "tests", "fixtures", "updater-test-secret.key");

function openssl(args, cwd) {
  execFileSync("openssl", args, { cwd, stdio: ["ignore", "ignore", "pipe"] });
}

// A server certificate signed by the authority, valid for the names in `altNames`.
function serverCertificate(folder, name, altNames) {
  openssl(["ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", `${name}.key`], folder);
  openssl(["req", "-new", "-key", `${name}.key`, "-subj", `/CN=${name}`, "-out", `${name}.csr`], folder);
  writeFileSync(join(folder, `${name}.ext`), `subjectAltName=${altNames}\n`);
  openssl(
    [
      "x509",
      "-req",
      "-in",
      `${name}.csr`,
      "-CA",
      "ca.pem",
      "-CAkey",
      "ca.key",
      "-CAcreateserial",
      "-days",
      "2",
    ].concat(["-extfile", `${name}.ext`, "-out", `${name}.pem`]),
    folder,
  );
  return `${join(folder, `${name}.pem`)}:${join(folder, `${name}.key`)}`;
}

/** The trusted comment a release is signed with. */
export const releaseComment = (version = "0.1.40", target = "linux-x86_64") => `tavelin ${version} ${target}`;

/** The base64 of the minisign signature file of `file`, made with the test key. */
export function sign(file, { legacy = false, comment = releaseComment() } = {}) {
  execFileSync(
    "minisign",
    [
      "-S",
      ...(legacy ? ["-l"] : []),
      "-s",
      testSecretKey,
      "-m",
      file,
      "-x",
      `${file}.minisig`,
      "-t",
      comment,
    ],
    { stdio: ["ignore", "ignore", "pipe"] },
  );
  return readFileSync(`${file}.minisig`).toString("base64");
}

/**
 * Starts the server. Answers { folder, authority, port, wrongNamePort, setRoutes, requests, stop }:
 * `port` serves a certificate for 127.0.0.1 and localhost, `wrongNamePort` one for another name.
 */
export async function startUpdateServer() {
  const folder = mkdtempSync(join(tmpdir(), "tavelin-update-server-"));
  openssl(["ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", "ca.key"], folder);
  openssl(
    [
      "req",
      "-x509",
      "-new",
      "-key",
      "ca.key",
      "-subj",
      "/CN=Tavelin Test Authority",
      "-days",
      "2",
      "-out",
      "ca.pem",
    ].concat([
      "-addext",
      "basicConstraints=critical,CA:TRUE",
      "-addext",
      "keyUsage=critical,keyCertSign,cRLSign",
    ]),
    folder,
  );
  const good = serverCertificate(folder, "loopback", "IP:127.0.0.1,DNS:localhost");
  const wrong = serverCertificate(folder, "other", "DNS:other.invalid");
  writeFileSync(join(folder, "routes.json"), "{}");
  const server = spawn("python3", [join(repoRoot, "e2e", "update-server.py"), folder, good, wrong], {
    detached: true,
    stdio: "ignore",
  });
  await waitFor(() => existsSync(join(folder, "ports")) || server.exitCode !== null, {
    what: "the update server",
  });
  if (server.exitCode !== null) throw new Error("the update server did not start");
  const [port, wrongNamePort] = readFileSync(join(folder, "ports"), "utf8").trim().split("\n").map(Number);
  return {
    folder,
    authority: join(folder, "ca.pem"),
    port,
    wrongNamePort,
    setRoutes: (routes) => writeFileSync(join(folder, "routes.json"), JSON.stringify(routes)),
    requests: () => {
      const log = join(folder, "requests.log");
      return existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : [];
    },
    stop() {
      try {
        process.kill(-server.pid, "SIGKILL");
      } catch {
        // Already gone.
      }
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
