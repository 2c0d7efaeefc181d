// The platform name reaches the core through the store's host services; each case sets up a
// fake host (or none) and reads the name the services report.
import { setHostTransport, type HostTransport } from "../../host/bridge";
import { bridgeServices } from "../../shell/root-store";
import { isMacOS, platformKeys, platformModifier } from "./platform-keys";

function platformUnder(platform: string | undefined): string {
  const transport: HostTransport | undefined =
    platform === undefined
      ? undefined
      : { platform, invoke: () => Promise.resolve(), listen: () => Promise.resolve(() => {}) };
  setHostTransport(transport);
  try {
    return bridgeServices.platform;
  } finally {
    setHostTransport(undefined);
  }
}

const redo = { winKeys: "ctrl+y", macKeys: "meta+shift+z" };
const addToSelection = { winModifier: "ctrl", macModifier: "meta" };

describe("platform keys", () => {
  it.each([
    ["macos", true, "meta+shift+z", "meta"],
    ["linux", false, "ctrl+y", "ctrl"],
    ["windows", false, "ctrl+y", "ctrl"],
    ["macOS", false, "ctrl+y", "ctrl"],
    ["", false, "ctrl+y", "ctrl"],
    [undefined, false, "ctrl+y", "ctrl"],
  ])("under the platform %j: macOS %s, keys %j, modifier %j", (platform, mac, keys, modifier) => {
    const name = platformUnder(platform);
    expect([isMacOS(name), platformKeys(redo, name), platformModifier(addToSelection, name)]).toEqual([
      mac,
      keys,
      modifier,
    ]);
  });
});
