// A stand-in for the error-reporting service on loopback: records every envelope it receives and
// answers CORS and OPTIONS as the service does. Run as its own process, ended by its pid:
//   node e2e/error-report-stub.mjs   → prints its port, then serves
// Tests start it with `startErrorReportStub()` and read what arrived with `stub.received()`.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { once } from "node:events";
import { fileURLToPath } from "node:url";

const corsHeaders = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Methods": "POST, OPTIONS",
  "Access-Control-Allow-Headers": "*",
  "Access-Control-Allow-Private-Network": "true",
};

/** An envelope's lines: its header, then each item's header with its payload. */
export function parseEnvelope(text) {
  const lines = text.split("\n");
  const header = JSON.parse(lines[0]);
  const items = [];
  for (let at = 1; at + 1 < lines.length && lines[at] !== ""; at += 2) {
    const itemHeader = JSON.parse(lines[at]);
    let payload = lines[at + 1];
    try {
      payload = JSON.parse(payload);
    } catch {
      // Some items are not JSON; kept as text.
    }
    items.push({ header: itemHeader, type: itemHeader.type, payload });
  }
  return { header, items };
}

function serve() {
  const received = [];
  const server = createServer((request, response) => {
    if (request.method === "OPTIONS") {
      response.writeHead(204, corsHeaders).end();
      return;
    }
    if (request.method === "GET" && request.url === "/__received") {
      response.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(received));
      return;
    }
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const body = Buffer.concat(chunks).toString("utf8");
      let envelope = null;
      try {
        envelope = parseEnvelope(body);
      } catch {
        // Recorded as it came.
      }
      received.push({
        method: request.method,
        url: request.url,
        auth: request.headers["x-sentry-auth"] ?? null,
        contentType: request.headers["content-type"] ?? null,
        body,
        envelope,
      });
      response.writeHead(200, { ...corsHeaders, "Content-Type": "application/json" }).end("{}");
    });
  });
  server.listen(0, "127.0.0.1", () => process.stdout.write(`${server.address().port}\n`));
}

/** Starts the stub in a process of its own; resolves once it listens. */
export async function startErrorReportStub() {
  const child = spawn(process.execPath, [fileURLToPath(import.meta.url)], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const [chunk] = await once(child.stdout, "data");
  const port = Number(String(chunk).trim());
  const origin = `http://127.0.0.1:${port}`;
  return {
    port,
    /** A DSN of a project on the stub. */
    dsn: (project) => `http://0123456789abcdef0123456789abcdef@127.0.0.1:${port}/${project}`,
    /** Every request recorded so far, oldest first. */
    async received() {
      const response = await fetch(`${origin}/__received`);
      return response.json();
    },
    async stop() {
      if (child.exitCode !== null) return;
      child.kill("SIGTERM");
      await once(child, "exit");
    },
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) serve();
