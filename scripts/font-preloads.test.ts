import type { IndexHtmlTransformContext } from "vite";
import { fontPreloads } from "./font-preloads";

type Handler = (html: string, context: IndexHtmlTransformContext) => unknown;

function tagsFor(bundle: Record<string, object>, bundled: string[], fixed: string[]) {
  const hook = fontPreloads(bundled, fixed).transformIndexHtml as { handler: Handler };
  return hook.handler("", { path: "/index.html", filename: "index.html", bundle } as never);
}

const bundle = {
  "assets/index-a1.js": { type: "chunk", fileName: "assets/index-a1.js", names: [] },
  "assets/InterVariable-Italic-b2.woff2": {
    type: "asset",
    fileName: "assets/InterVariable-Italic-b2.woff2",
    names: ["InterVariable-Italic.woff2"],
  },
  "assets/InterVariable-c3.woff2": {
    type: "asset",
    fileName: "assets/InterVariable-c3.woff2",
    names: ["InterVariable.woff2"],
  },
};

describe("the fonts' preloads", () => {
  it("names the bundled face by its hashed file and the fixed ones as given, each fetched as a font", () => {
    expect(tagsFor(bundle, ["InterVariable.woff2"], ["/fontawesome/webfonts/fa-light-300.woff2"])).toEqual(
      ["/assets/InterVariable-c3.woff2", "/fontawesome/webfonts/fa-light-300.woff2"].map((href) => ({
        tag: "link",
        attrs: { rel: "preload", href, as: "font", type: "font/woff2", crossorigin: "" },
        injectTo: "head-prepend",
      })),
    );
  });

  it("fails the build when a bundled face is not in the bundle", () => {
    expect(() => tagsFor(bundle, ["Inter-Regular.woff2"], [])).toThrow(
      "no bundled asset named Inter-Regular.woff2 to preload",
    );
  });
});
