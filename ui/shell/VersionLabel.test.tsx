// @vitest-environment jsdom
import { version as packageVersion } from "../../package.json";
import { act, cleanup, render } from "@testing-library/react";
import { setHostTransport } from "../host/bridge";
import { deferred, settle } from "../core/testing/store";
import { appAnswers, installFakeHost } from "./testing/fake-host";
import { VersionLabel, type VersionLabelProps } from "./VersionLabel";

afterEach(() => {
  cleanup();
  setHostTransport(undefined);
  vi.restoreAllMocks();
});

async function shownLine(props: VersionLabelProps) {
  const view = render(<VersionLabel {...props} />);
  await act(settle);
  return view.container.textContent;
}

describe("the version label", () => {
  it.each([
    ["both answers arrive", {}, { showName: true }, `Tavelin v${packageVersion} linux`],
    ["the name is empty", { "plugin:app|name": () => "" }, { showName: true }, `v${packageVersion} linux`],
    ["without the prefix", {}, { showName: true, showPrefix: false }, `Tavelin ${packageVersion} linux`],
    ["without the name", {}, {}, `v${packageVersion} linux`],
  ])("%s", async (_, answers, props, line) => {
    installFakeHost({ ...appAnswers, ...answers });
    expect(await shownLine(props)).toBe(line);
  });

  it.each([
    ["the version", "plugin:app|version"],
    ["the name", "plugin:app|name"],
  ])("falls back on both texts when %s cannot be had, with one console error", async (_, failing) => {
    installFakeHost({
      ...appAnswers,
      [failing]: () => {
        throw "host gone";
      },
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await shownLine({ showName: true })).toBe("Application vInconnue linux");
    expect(error.mock.calls).toEqual([
      ["Erreur lors de la récupération des informations de l'application:", "host gone"],
    ]);
  });

  it("does not ask for the name without showName, and asks again when it changes", async () => {
    const calls = installFakeHost();
    const view = render(<VersionLabel />);
    await act(settle);
    expect(calls).toEqual(["plugin:app|version"]);
    view.rerender(<VersionLabel showName />);
    await act(settle);
    expect(calls).toEqual(["plugin:app|version", "plugin:app|version", "plugin:app|name"]);
    expect(view.container.textContent).toBe(`Tavelin v${packageVersion} linux`);
  });

  it("shows the loading text until the answers come, and again when mounted anew", async () => {
    const version = deferred<string>();
    installFakeHost({ ...appAnswers, "plugin:app|version": () => version.promise });
    const first = render(<VersionLabel showName />);
    expect(first.container.textContent).toBe("Chargement...");
    version.resolve(packageVersion);
    await act(settle);
    expect(first.container.textContent).toBe(`Tavelin v${packageVersion} linux`);
    first.unmount();
    const again = render(<VersionLabel showName />);
    expect(again.container.textContent).toBe("Chargement...");
    await act(settle);
    expect(again.container.textContent).toBe(`Tavelin v${packageVersion} linux`);
  });
});
