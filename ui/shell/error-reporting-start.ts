// The error reporter starts once a start-up document's first rows are drawn and the page has
// nothing else to do: its library and its start took 25 to 40 ms of the page's thread, ahead of
// those rows. The page's uncaught errors and rejections until then are kept, and reported once it
// runs; its breadcrumbs (clicks, input, console lines) begin with its start.
import { inBackground } from "../documents/in-background";

type Reporter = { initErrorReporting(earlier: readonly unknown[]): void };

/**
 * The reporter waits at least this long: the page is idle for moments while it starts, before a
 * document's first rows, which come within about 0.6 s.
 */
const shortestWait = 1000;
/** The longest the reporter waits for an idle moment, in a page that is never idle. */
const longestWait = 3000;

const loadReporter = (): Promise<Reporter> => import("./error-reporting");

/**
 * Starts the reporter in the page's first idle moment after a second (at the latest after a few
 * seconds) and keeps the errors raised before then for it. Resolves once it has started, or failed to load.
 */
export function startErrorReportingWhenIdle(load: () => Promise<Reporter> = loadReporter): Promise<void> {
  const earlier: unknown[] = [];
  const onError = (event: ErrorEvent) => earlier.push(event.error ?? event.message);
  const onRejection = (event: PromiseRejectionEvent) => earlier.push(event.reason);
  addEventListener("error", onError);
  addEventListener("unhandledrejection", onRejection);
  return new Promise<void>((resolve) => {
    let started = false;
    const start = () => {
      if (started) return;
      started = true;
      clearTimeout(timer);
      load()
        .then((reporter) => reporter.initErrorReporting(earlier.splice(0)))
        .catch((error: unknown) => console.warn("The error reporter could not start:", error))
        .finally(() => {
          removeEventListener("error", onError);
          removeEventListener("unhandledrejection", onRejection);
          resolve();
        });
    };
    const timer = setTimeout(start, longestWait);
    setTimeout(() => {
      if (!inBackground(start)) start();
    }, shortestWait);
  });
}
