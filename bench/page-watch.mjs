// Watches a page while it starts, over its own DevTools socket and with evaluation alone. A client
// such as puppeteer enables the page's runtime and console reporting as it attaches, and from then
// on every console message is captured with its stack and sent on: that slows the start of a page
// that logs as it starts (the program) and not of one that does not (the bare page), so the
// measured start waits to be over before the benchmark attaches.
import WebSocket from "ws";
import { waitFor } from "../e2e/harness.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The DevTools socket address of the page whose address starts with `pagePrefix`.
async function pageSocket(port, pagePrefix, timeout) {
  let socket = null;
  await waitFor(
    async () => {
      try {
        const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
        socket =
          targets.find((target) => target.type === "page" && target.url.startsWith(pagePrefix))
            ?.webSocketDebuggerUrl ?? null;
      } catch {
        // Not listening yet.
      }
      return socket !== null;
    },
    { timeout, interval: 10, what: `a page at ${pagePrefix}` },
  );
  return socket;
}

/**
 * Evaluates `expression` in the page every `interval` ms until it gives a value other than null,
 * and resolves with that value; rejects when the expression throws or `timeout` ms pass.
 */
export async function watchPage(port, pagePrefix, expression, { timeout, interval = 10 }) {
  const end = Date.now() + timeout;
  const socket = new WebSocket(await pageSocket(port, pagePrefix, timeout), { perMessageDeflate: false });
  const answers = new Map();
  let lastId = 0;
  const closed = new Promise((resolve) => socket.once("close", resolve));
  try {
    await new Promise((resolve, reject) => {
      socket.once("open", resolve);
      socket.once("error", reject);
    });
    // A failed socket closes, and the wait below reports that.
    socket.on("error", () => {});
    socket.on("message", (message) => {
      const answer = JSON.parse(message);
      answers.get(answer.id)?.(answer);
      answers.delete(answer.id);
    });
    const evaluate = () =>
      new Promise((resolve, reject) => {
        const id = ++lastId;
        answers.set(id, resolve);
        socket.send(
          JSON.stringify({ id, method: "Runtime.evaluate", params: { expression, returnByValue: true } }),
          (error) => error && reject(error),
        );
      });
    for (;;) {
      const answer = await Promise.race([evaluate(), closed.then(() => ({ closed: true }))]);
      if (answer.closed) throw new Error(`the page at ${pagePrefix} went away`);
      // An error answer means that the page has no context to evaluate in yet (it is navigating).
      const exception = answer.result?.exceptionDetails;
      if (exception) throw new Error(`the watch threw: ${exception.exception?.description}`);
      const value = answer.result?.result?.value;
      if (value !== null && value !== undefined) return value;
      if (Date.now() > end)
        throw new Error(
          `timed out watching the page at ${pagePrefix}${answer.error ? ": " + answer.error.message : ""}`,
        );
      await sleep(interval);
    }
  } finally {
    socket.close();
  }
}
