import { execFileSync } from "node:child_process";
import type { Plugin } from "vite";

const revisionPattern = /^[0-9a-f]{40}$/;

/**
 * The source revision the page was built from, 40 hexadecimal digits: TAVELIN_SOURCE_REVISION
 * when set (a build outside a checkout), else the checkout's HEAD.
 */
export function sourceRevision(root: string, environment = process.env): string {
  const given = environment.TAVELIN_SOURCE_REVISION?.trim().toLowerCase();
  const revision =
    given ||
    execFileSync("git", ["rev-parse", "HEAD"], {
      cwd: root,
      encoding: "utf8",
      stdio: ["ignore", "pipe", "pipe"],
    })
      .trim()
      .toLowerCase();
  if (!revisionPattern.test(revision))
    throw new Error(`the source revision "${revision}" is not 40 hexadecimal digits`);
  return revision;
}

/** Places the source revision in the page, as the release of the interface's error reports. */
export function sourceRevisionMeta(root: string): Plugin {
  return {
    name: "tavelin-source-revision",
    apply: "build",
    transformIndexHtml: () => [
      {
        tag: "meta",
        attrs: { name: "tavelin-release", content: sourceRevision(root) },
        injectTo: "head-prepend",
      },
    ],
  };
}
