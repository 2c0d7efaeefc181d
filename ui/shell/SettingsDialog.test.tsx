// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { runInAction } from "mobx";
import { RootStore } from "./root-store";
import { StoreProvider } from "../core/commands/store-context";
import { settle } from "../core/testing/store";
import consentCases from "../../tests/fixtures/consent-cases.json";
import { FakeHost } from "../documents/testing/fake-host";
import { SettingsDialog, settingsDialogContent } from "./SettingsDialog";

let host: FakeHost;

afterEach(async () => {
  cleanup();
  await settle();
  vi.restoreAllMocks();
});

/**
 * The closed dialog over a store whose settings loaded from a host holding `stored` as the
 * consent, with a document open.
 */
async function renderDialog(stored?: unknown) {
  host = new FakeHost();
  if (stored !== undefined) host.settings.set("userAcceptedErrorReporting", stored);
  const store = new RootStore();
  await store.configuration.fetchConfig();
  runInAction(() => (store.file.currentFile = "/srv/house.tvl"));
  render(
    <StoreProvider store={store}>
      <SettingsDialog />
    </StoreProvider>,
  );
  expect(screen.queryByRole("dialog")).toBeNull();
  return store;
}

/** The dialog opened over `renderDialog`'s store, once what it asks the host is answered. */
async function showDialog(stored?: unknown) {
  const store = await renderDialog(stored);
  act(() => store.ui.setSettingsDialog({ isOpen: true }));
  await act(settle);
  return store;
}

const consentSwitch = () => screen.getByRole("switch", { name: "Help Improve the App" });
const shownOn = () => consentSwitch().getAttribute("aria-checked") === "true";

// First: the body's chunk is not there yet.
describe("the settings dialog opened before its body arrived", () => {
  it("opens at once with its head, closes on Escape, and shows its body, focus on the box, once it came", async () => {
    const store = await renderDialog();
    act(() => store.ui.setSettingsDialog({ isOpen: true }));
    const dialog = screen.getByRole("dialog", { name: "Settings" });
    expect(screen.queryByRole("switch")).toBeNull();
    act(() => void fireEvent.keyDown(dialog, { key: "Escape" }));
    expect(store.ui.settingsDialog.isOpen).toBe(false);
    expect(store.ui.context).toBe("none");

    act(() => store.ui.setSettingsDialog({ isOpen: true }));
    expect(await screen.findByRole("switch", { name: "Help Improve the App" })).toBeTruthy();
    await waitFor(() =>
      expect(document.activeElement).toBe(screen.getByRole("dialog", { name: "Settings" })),
    );
  });
});

describe("the settings dialog", () => {
  // Fetched ahead, as the page does once idle.
  beforeAll(() => settingsDialogContent.load());

  it("holds the consent switch with its label and line, and makes the context a dialog", async () => {
    const store = await showDialog();
    const dialog = screen.getByRole("dialog", { name: "Settings" });
    expect(dialog.textContent).toContain(
      "Help Improve the App" + "Send anonymous error reports to help us debug and improve the application.",
    );
    expect(dialog.querySelector(".error-reporting-consent")!.firstElementChild).toBe(consentSwitch());
    expect(store.ui.context).toBe("dialog");
  });

  // The reporters' tests, the host's among them, read the same table: the switch shows on exactly
  // when a report would be sent.
  it.each(consentCases as { case: string; stored?: unknown; consent: boolean }[])(
    "shows the consent stored as $case: on $consent",
    async ({ stored, consent }) => {
      await showDialog(stored);
      expect(shownOn()).toBe(consent);
    },
  );

  it("stores each flip at once, wrapped, and moves the switch", async () => {
    const store = await showDialog({ value: true });
    fireEvent.click(consentSwitch());
    await act(settle);
    expect([shownOn(), store.configuration.userAcceptedErrorReporting]).toEqual([false, false]);
    expect(host.settings.get("userAcceptedErrorReporting")).toEqual({ value: false });
    fireEvent.click(consentSwitch());
    await act(settle);
    expect(shownOn()).toBe(true);
    expect(host.settings.get("userAcceptedErrorReporting")).toEqual({ value: true });
  });

  it("keeps the new position, silently, when the store refuses it", async () => {
    await showDialog();
    host.hold("plugin:store|set");
    fireEvent.click(consentSwitch());
    await act(settle);
    host.refuse("plugin:store|set", "disk full");
    await act(settle);
    expect(shownOn()).toBe(true);
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" })],
    ["the close button", () => fireEvent.click(screen.getByRole("button", { name: "Close" }))],
  ])("closes on %s", async (_, close) => {
    const store = await showDialog();
    act(close);
    await act(settle);
    expect(store.ui.settingsDialog.isOpen).toBe(false);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
