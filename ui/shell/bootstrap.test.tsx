import { StrictMode, type ReactElement } from "react";

const steps = vi.hoisted(() => [] as string[]);

vi.mock("../core/model/schemas", () => ({ registerFormats: () => steps.push("registerFormats") }));
vi.mock("mobx", async (original) => ({
  ...(await original<object>()),
  configure: (options: object) => steps.push("configure " + JSON.stringify(options)),
}));
vi.mock("../core/input/hotkeysTracker", () => ({
  hotkeysTracker: { listen: () => steps.push("hotkeysTracker") },
}));
vi.mock("./root-store", () => ({ rootStore: () => steps.push("RootStore") }));
vi.mock("react-dom/client", () => ({
  createRoot: (element: HTMLElement) => ({
    render: (tree: ReactElement) => {
      steps.push("render into #" + element.id);
      rendered.push(tree);
    },
  }),
}));
const rendered = vi.hoisted(() => [] as ReactElement[]);

import { HotkeysProvider } from "../core/input/HotkeysProvider";
import { StoreProvider } from "../core/commands/store-context";
import { App } from "./App";
import { startInterface } from "./bootstrap";

/** The element types from the top of a tree down its only children. */
function chain(element: ReactElement): unknown[] {
  const types: unknown[] = [];
  for (let node: ReactElement | undefined = element; node;) {
    types.push(node.type);
    node = (node.props as { children?: ReactElement }).children;
  }
  return types;
}

describe("starting the interface", () => {
  it("runs each set-up step once, in order, and renders the tree without StrictMode", () => {
    vi.stubGlobal("window", {});
    startInterface({ id: "root" } as HTMLElement);
    expect(steps).toEqual([
      "registerFormats",
      "configure " +
        JSON.stringify({
          enforceActions: "always",
          computedRequiresReaction: true,
          observableRequiresReaction: true,
          reactionRequiresObservable: true,
          disableErrorBoundaries: true,
        }),
      "hotkeysTracker",
      "RootStore",
      "render into #root",
    ]);
    expect(chain(rendered[0])).toEqual([StoreProvider, HotkeysProvider, App]);
    expect(chain(rendered[0])).not.toContain(StrictMode);
    vi.unstubAllGlobals();
  });
});
