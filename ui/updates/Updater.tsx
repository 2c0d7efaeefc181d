// The update flow: once per run the host is asked for a newer release; when there is one, a toast
// offers it and follows its download and installation, then the program restarts.
import { useEffect, useRef, useState } from "react";
import { hostPlatform } from "../host/bridge";
import {
  checkForUpdate,
  downloadAndInstallUpdate,
  onUpdateDownloadEvent,
  relaunch,
  type UpdateDownloadEvent,
} from "../host/updates";
import type { UpdateToasts } from "./update-toasts";
import { UpdateToastList, type UpdatePhase } from "./UpdateToastList";
import "./updates.css";

/** Set when the check starts, never reset: at most one check per run, also after a failure. */
let updateCheckPerformed = false;

const relaunchDelayMs = 1000;

/** The release target the host is asked about. */
export function updateTarget(platform: string): string {
  if (platform === "windows") return "windows-x86_64";
  if (platform === "linux") return "linux-x86_64";
  return "darwin-universal";
}

interface Flow {
  setInstalling(installing: boolean): void;
  setPhase(phase: UpdatePhase): void;
  /** True after a failed attempt: the host dropped its update, so the next one checks again. */
  checkFirst: boolean;
}

function logError(prefix: string, error: unknown) {
  if (!(error instanceof Error)) return;
  console.error(`${prefix} stack:`, error.stack);
  console.error(`${prefix} name:`, error.name);
  console.error(`${prefix} message:`, error.message);
}

function followDownload(flow: Flow, payload: UpdateDownloadEvent) {
  console.log("Received download event:", payload);
  switch (payload.event) {
    case "Started":
      console.log("Download started - Content length:", payload.data.content_length);
      flow.setPhase("downloading");
      break;
    case "Progress":
      console.log("Download progress:", payload.data.chunk_length, "bytes");
      break;
    case "Finished":
      console.log("Download completed, switching to installation phase");
      flow.setPhase("installing");
      break;
  }
}

/** The host's reason for a failed installation, as the user reads it in a toast. */
export function installFailureText(error: unknown): string {
  const text = (error instanceof Error ? error.message : String(error)).replace(/^Installation error: /, "");
  return text.charAt(0).toUpperCase() + text.slice(1) + (/[.!?]$/.test(text) ? "" : ".");
}

async function install(flow: Flow, toasts: UpdateToasts, target: string) {
  console.log("🔄 Starting update download and installation...");
  flow.setInstalling(true);
  flow.setPhase("downloading");
  let unlisten: (() => void) | undefined;
  try {
    if (flow.checkFirst) {
      console.log("Checking for the update again before retrying, target:", target);
      const result = await checkForUpdate(target);
      if (!result.available) throw new Error("The update is no longer available");
    }
    unlisten = await onUpdateDownloadEvent((payload) => followDownload(flow, payload));
    console.log("📞 Calling download_and_install_update...");
    await downloadAndInstallUpdate();
    console.log("Download and installation completed successfully");
    flow.setPhase("completed");
    unlisten();
    unlisten = undefined;
    setTimeout(() => void restart(flow), relaunchDelayMs);
  } catch (error) {
    unlisten?.();
    console.error("Failed to install update:", error);
    logError("Update error", error);
    flow.checkFirst = true;
    flow.setInstalling(false);
    flow.setPhase("downloading");
    toasts.add({ title: "Update Failed", description: installFailureText(error), kind: "info", duration: 0 });
    console.warn("Update installation failed - user will need to retry");
  }
}

async function restart(flow: Flow) {
  console.log("Attempting to relaunch application...");
  try {
    await relaunch();
    console.log("Application relaunch initiated");
  } catch (error) {
    console.error("Failed to relaunch application:", error);
    flow.setInstalling(false);
    flow.setPhase("downloading");
  }
}

async function check(toasts: UpdateToasts, flow: Flow) {
  updateCheckPerformed = true;
  console.log("🔍 Starting update check...");
  const target = updateTarget(hostPlatform());
  console.log("📞 Calling check_for_update with target:", target);
  try {
    const result = await checkForUpdate(target);
    console.log("Update check result:", result);
    if (!result.available) {
      console.log("No update available - application is up to date");
      return;
    }
    console.log("Update available: version " + result.version);
    // A copy that cannot replace itself says how it is updated, with nothing to click.
    toasts.add({
      title: "Update Available",
      description: result.installable
        ? `Version ${result.version} is available. Update now to get the latest features and improvements.`
        : `Version ${result.version} is available. This copy cannot update itself: install the new version the way this one was installed, for example with your package manager.`,
      kind: "info",
      duration: 0,
      ...(result.installable && {
        actionText: "Install & Restart",
        action: () => {
          console.log("Starting real update process for version " + result.version);
          void install(flow, toasts, target);
        },
      }),
    });
  } catch (error) {
    console.error("Failed to check for updates:", error);
    if (error instanceof Error) console.error("Error stack:", error.stack);
  }
}

/**
 * Mounted by the main view for the whole run, inside the toast viewport; draws the toasts, the
 * update toast among them.
 */
export function Updater({ toasts }: { toasts: UpdateToasts }) {
  const [isInstalling, setInstalling] = useState(false);
  const [updatePhase, setPhase] = useState<UpdatePhase>("downloading");
  const flow = useRef<Flow>({ setInstalling, setPhase, checkFirst: false });
  useEffect(() => {
    if (updateCheckPerformed) {
      console.log("Update check already performed globally, skipping");
      return;
    }
    void check(toasts, flow.current);
  }, [toasts]);
  return <UpdateToastList toasts={toasts} isInstalling={isInstalling} updatePhase={updatePhase} />;
}
