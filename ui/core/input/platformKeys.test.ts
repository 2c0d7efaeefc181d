// The platform is read once when the module loads, so each case loads it afresh under a fake host.
import type { HostTransport } from "../../host/bridge";

async function loadUnder(platform: string | undefined) {
  vi.resetModules();
  const bridge = await import("../../host/bridge");
  const transport: HostTransport | undefined =
    platform === undefined
      ? undefined
      : { platform, invoke: () => Promise.resolve(), listen: () => Promise.resolve(() => {}) };
  bridge.setHostTransport(transport);
  return import("./platformKeys");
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
  ])("under the platform %j: macOS %s, keys %j, modifier %j", async (platform, mac, keys, modifier) => {
    const { isMacOS, platformKeys, platformModifier } = await loadUnder(platform);
    expect([isMacOS, platformKeys(redo), platformModifier(addToSelection)]).toEqual([mac, keys, modifier]);
  });
});
