// The file commands' tests: a fresh fake host per test with the console kept quiet, a store with a
// document open, and the waits for what a command starts.
import { runInAction } from "mobx";
import type { RootStore } from "../../shell/root-store";
import { commandMap } from "../../core/commands/trigger-table";
import { addItems, createStore, settle, testId } from "../../core/testing/store";
import { setHostTransport } from "../../host/bridge";
import { FakeHost } from "./fake-host";

const a = testId("a");
const b = testId("b");

export const listPath = "/home/me/lists/home.tvl";
export const record = (id: string, parent = "root") => ({ id, parent_id: parent, position: "a0" });

/** A fresh fake host, with the console's errors collected and its other lines dropped. */
export function quietFakeHost(): { host: FakeHost; errors: unknown[][] } {
  const host = new FakeHost();
  const errors: unknown[][] = [];
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation((...args) => void errors.push(args));
  return { host, errors };
}

/** Undoes `quietFakeHost`. */
export function removeFakeHost(): void {
  setHostTransport(undefined);
  vi.restoreAllMocks();
}

/** A store with `documentPath` open, holding items, with something to undo and to redo. */
export async function storeWithDocument(host: FakeHost): Promise<RootStore> {
  const store = createStore();
  const [item] = addItems(store, record(a), record(b));
  store.transactions.transaction(() => item.updateText("x"), commandMap.ExitEditWithKeyboard);
  store.transactions.undo();
  runInAction(() => store.ui.selection.replace([a]));
  await settle();
  host.calls.length = 0;
  return store;
}

/** Lets the saves run: each waits for the next frame, then for the host's answer. */
export async function savesSettled(): Promise<void> {
  for (let turn = 0; turn < 8; turn++) await settle();
}

export async function run(store: RootStore, command: Parameters<RootStore["commands"]["executeCommand"]>[0]) {
  store.commands.executeCommand(command);
  await settle();
}
