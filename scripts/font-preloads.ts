import type { Plugin } from "vite";

// The faces a document's first rows are drawn in are fetched with the page instead of once the
// first layout finds that it needs them: then they came 60 to 140 ms after the rows were first
// drawn, which showed them in the fallback face and without their icons, looked the fallback up
// (some 30 ms of that layout) and laid them out again.

interface BundleFile {
  readonly type: string;
  readonly fileName: string;
  readonly names?: readonly string[];
}

/** The output file of the bundled asset whose source file is named `name`. */
export function bundledFileNamed(bundle: Record<string, BundleFile>, name: string): string {
  const file = Object.values(bundle).find(
    (output) => output.type === "asset" && (output.names ?? []).includes(name),
  );
  if (file === undefined) throw new Error(`no bundled asset named ${name} to preload`);
  return file.fileName;
}

/**
 * Preloads, as fonts, the bundled faces named by their source file (`bundled`) and the files at
 * fixed paths of the page (`fixed`). A bundled face that is not in the bundle fails the build.
 */
export function fontPreloads(bundled: readonly string[], fixed: readonly string[]): Plugin {
  return {
    name: "tavelin-font-preloads",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        const bundle = (context.bundle ?? {}) as Record<string, BundleFile>;
        const paths = [...bundled.map((name) => "/" + bundledFileNamed(bundle, name)), ...fixed];
        return paths.map((href) => ({
          tag: "link",
          attrs: { rel: "preload", href, as: "font", type: "font/woff2", crossorigin: "" },
          injectTo: "head-prepend" as const,
        }));
      },
    },
  };
}
