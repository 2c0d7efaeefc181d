// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { EventRecord } from "../host/bridge";
import type { UpdateCheckResult } from "../host/updates";

type Handler = (record: EventRecord) => void;

const update: UpdateCheckResult = {
  version: "0.1.40",
  date: null,
  body: null,
  available: true,
  installable: true,
};
const noUpdate: UpdateCheckResult = {
  version: "",
  date: null,
  body: null,
  available: false,
  installable: false,
};

/**
 * A host whose answers the test settles by hand, and whose event subscriptions it can see. The
 * modules are loaded afresh for every test, so that the view's once-per-run flag starts unset.
 */
async function installHost(platform = "linux") {
  const { setHostTransport } = await import("../host/bridge");
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  const pending = new Map<
    string,
    { resolve: (value: unknown) => void; reject: (error: unknown) => void }[]
  >();
  const listeners = new Set<Handler>();
  setHostTransport({
    platform,
    listen: async (event, handler) => {
      expect(event).toBe("update-download-event");
      listeners.add(handler);
      return () => listeners.delete(handler);
    },
    invoke: (name, args = {}) => {
      calls.push({ name, args });
      return new Promise((resolve, reject) => {
        pending.set(name, [...(pending.get(name) ?? []), { resolve, reject }]);
      });
    },
  });
  const take = (name: string) => {
    const waiting = pending.get(name)?.shift();
    if (!waiting) throw new Error(`no call of ${name} is waiting`);
    return waiting;
  };
  return {
    calls: () => calls.map((call) => call.name),
    args: (index: number) => calls[index].args,
    listeners,
    answer: (name: string, value: unknown) => act(async () => take(name).resolve(value)),
    reject: (name: string, error: unknown) => act(async () => take(name).reject(error)),
    emit: (payload: unknown) =>
      act(() => {
        for (const listener of listeners) listener({ event: "update-download-event", id: 1, payload });
      }),
  };
}

let logs: string[];
beforeEach(() => {
  vi.resetModules();
  vi.useFakeTimers();
  logs = [];
  for (const level of ["log", "warn", "error"] as const)
    vi.spyOn(console, level).mockImplementation((...parts: unknown[]) => {
      logs.push(parts.map((part) => (typeof part === "string" ? part : JSON.stringify(part))).join(" "));
    });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Mounts the view with the toast provider's toaster, in its viewport, as the main view does. */
async function mountUpdater() {
  const { Updater } = await import("./Updater");
  const { ToastProvider, ToastViewport, useToaster } = await import("../shell/toasts");
  let toasts: ReturnType<typeof useToaster> | undefined;
  function Mounted() {
    toasts = useToaster();
    return (
      <ToastViewport>
        <Updater toasts={toasts} />
      </ToastViewport>
    );
  }
  const view = (
    <ToastProvider duration={5000} visibleToasts={3}>
      <Mounted />
    </ToastProvider>
  );
  const rendered = render(view);
  await act(async () => {});
  const remount = () => {
    rendered.rerender(<></>);
    rendered.rerender(view);
  };
  const shownToasts = () => (toasts?.shown ?? []).map(({ title, description }) => ({ title, description }));
  return { ...rendered, remount, shownToasts };
}

const button = () => screen.getByRole("button", { name: /Install|Downloading|Installing|Restarting/ });
const phaseText = () => document.querySelector(".update-toast-phase span")?.textContent ?? null;

describe("the update check", () => {
  it("runs once per run: a second mount writes the skipping line and asks nothing", async () => {
    const host = await installHost();
    const { remount } = await mountUpdater();
    await host.answer("check_for_update", noUpdate);
    remount();
    await act(async () => {});
    expect(host.calls()).toEqual(["check_for_update"]);
    expect(logs).toContain("No update available - application is up to date");
    expect(logs).toContain("Update check already performed globally, skipping");
  });

  it("is not repeated after a failure, and shows nothing", async () => {
    const host = await installHost();
    const { remount } = await mountUpdater();
    await host.reject("check_for_update", "Error checking for updates: Could not fetch a valid release JSON");
    remount();
    await act(async () => {});
    expect(host.calls()).toEqual(["check_for_update"]);
    expect(logs).toContain(
      "Failed to check for updates: Error checking for updates: Could not fetch a valid release JSON",
    );
    expect(document.querySelector(".update-toast")).toBeNull();
  });

  it.each([
    ["linux", "linux-x86_64"],
    ["windows", "windows-x86_64"],
    ["macos", "darwin-universal"],
  ])("on %s asks for the target %s", async (platform, target) => {
    const host = await installHost(platform);
    await mountUpdater();
    expect(host.args(0)).toEqual({ target });
  });

  it("announces an update this copy cannot install itself as a plain notice, without a button", async () => {
    const host = await installHost();
    const { Updater } = await import("./Updater");
    const { ToastProvider, ToastViewport, useToaster } = await import("../shell/toasts");
    const { ToastList } = await import("../shell/ToastList");
    function Mounted() {
      return (
        <ToastViewport>
          <Updater toasts={useToaster()} />
        </ToastViewport>
      );
    }
    render(
      <ToastProvider duration={5000} visibleToasts={3}>
        <Mounted />
        <ToastList />
      </ToastProvider>,
    );
    await act(async () => {});
    await host.answer("check_for_update", { ...update, installable: false });
    await act(async () => vi.advanceTimersByTime(3_600_000));
    expect(document.querySelector(".update-toast")).toBeNull();
    expect(document.querySelector(".toast-title")?.textContent).toBe("Update Available");
    expect(document.querySelector(".toast-description")?.textContent).toBe(
      "Version 0.1.40 is available. This copy cannot update itself: install the new version the way this one was installed, for example with your package manager.",
    );
    expect(screen.getAllByRole("button").map((button) => button.getAttribute("aria-label"))).toEqual([
      "Close",
    ]);
  });

  it("adds one persistent toast with the offer when an update is available", async () => {
    const host = await installHost();
    await mountUpdater();
    await host.answer("check_for_update", update);
    await act(async () => vi.advanceTimersByTime(3_600_000));
    expect(document.querySelectorAll(".update-toast")).toHaveLength(1);
    expect(screen.getByText("Update Available")).toBeTruthy();
    expect(
      screen.getByText(
        "Version 0.1.40 is available. Update now to get the latest features and improvements.",
      ),
    ).toBeTruthy();
    expect(button().textContent).toBe("Install & Restart");
    expect(logs).toContain("Update available: version 0.1.40");
    expect(logs).toContain("Toast list updated: 0 toasts, installing: false, phase: downloading");
    expect(logs).toContain("Toast list updated: 1 toasts, installing: false, phase: downloading");
  });
});

describe("the installation", () => {
  async function offered() {
    const host = await installHost();
    const { shownToasts } = await mountUpdater();
    await host.answer("check_for_update", update);
    return { ...host, shownToasts };
  }

  it("follows the phases and restarts 1000 ms after the answer", async () => {
    const host = await offered();
    await act(async () => fireEvent.click(button()));
    expect(host.calls()).toEqual(["check_for_update", "download_and_install_update"]);
    expect(host.listeners.size).toBe(1);
    expect([button().textContent, (button() as HTMLButtonElement).disabled]).toEqual([
      "Downloading update",
      true,
    ]);
    expect(phaseText()).toBe("Downloading update...");
    expect(document.querySelector(".update-toast-spinner")).not.toBeNull();

    host.emit({ event: "Started", data: { content_length: 30 } });
    host.emit({ event: "Progress", data: { chunk_length: 30 } });
    expect(phaseText()).toBe("Downloading update...");
    host.emit({ event: "Finished" });
    expect(phaseText()).toBe("Installing update...");
    expect(button().textContent).toBe("Installing update");

    await host.answer("download_and_install_update", null);
    expect(phaseText()).toBe("Update completed!");
    expect(document.querySelector(".update-toast-done")?.textContent).toBe("✓");
    expect(screen.getByText("Restarting application...")).toBeTruthy();
    expect(button().textContent).toBe("Restarting...");
    expect(host.listeners.size).toBe(0);

    await act(async () => vi.advanceTimersByTime(999));
    expect(host.calls()).not.toContain("plugin:process|restart");
    await act(async () => vi.advanceTimersByTime(1));
    expect(host.calls().at(-1)).toBe("plugin:process|restart");
    await host.answer("plugin:process|restart", null);
    expect(logs).toContain("Application relaunch initiated");
    expect(logs).toContain("Download started - Content length: 30");
    expect(logs).toContain("Download progress: 30 bytes");
  });

  it("returns to the offer when the relaunch is refused", async () => {
    const host = await offered();
    await act(async () => fireEvent.click(button()));
    await host.answer("download_and_install_update", null);
    await act(async () => vi.advanceTimersByTime(1000));
    await host.reject("plugin:process|restart", "restart refused");
    expect(logs).toContain("Failed to relaunch application: restart refused");
    expect([button().textContent, (button() as HTMLButtonElement).disabled]).toEqual([
      "Install & Restart",
      false,
    ]);
    expect(document.querySelector(".update-toast-progress")).toBeNull();
  });

  it("after a rejection leaves no subscription, and a retry checks again before downloading", async () => {
    const host = await offered();
    await act(async () => fireEvent.click(button()));
    host.emit({ event: "Finished" });
    await host.reject("download_and_install_update", "Installation error: The signature verification failed");
    expect(host.listeners.size).toBe(0);
    expect(logs).toContain("Failed to install update: Installation error: The signature verification failed");
    expect(logs).toContain("Update installation failed - user will need to retry");
    expect(host.shownToasts()[0]).toEqual({
      title: "Update Failed",
      description: "The signature verification failed.",
    });
    expect([button().textContent, (button() as HTMLButtonElement).disabled]).toEqual([
      "Install & Restart",
      false,
    ]);

    await act(async () => fireEvent.click(button()));
    expect(host.calls().slice(2)).toEqual(["check_for_update"]);
    await host.answer("check_for_update", update);
    expect(host.calls().slice(2)).toEqual(["check_for_update", "download_and_install_update"]);
    expect(host.listeners.size).toBe(1);
  });

  it("goes on when the toast is closed meanwhile", async () => {
    const host = await offered();
    await act(async () => fireEvent.click(button()));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Close" })));
    expect(document.querySelector(".update-toast")).toBeNull();
    await host.answer("download_and_install_update", null);
    await act(async () => vi.advanceTimersByTime(1000));
    expect(host.calls().at(-1)).toBe("plugin:process|restart");
  });
});

describe("the text of a failed installation", () => {
  it.each([
    [
      "Installation error: the update could not start (it ended with exit code 1); the previous version is back in place",
      "The update could not start (it ended with exit code 1); the previous version is back in place.",
    ],
    [
      new Error("Installation error: this copy cannot replace itself: its folder /opt/t is not writable"),
      "This copy cannot replace itself: its folder /opt/t is not writable.",
    ],
    [
      "No pending update. Please check for updates first.",
      "No pending update. Please check for updates first.",
    ],
  ])("%s reads %s", async (error, text) => {
    const { installFailureText } = await import("./Updater");
    expect(installFailureText(error)).toBe(text);
  });
});
