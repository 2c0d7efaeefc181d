// A small tree and a host clipboard for the clipboard commands' tests.
import { setHostTransport } from "../../host/bridge";
import { HostRecords } from "../../documents/testing/fake-host";
import type { RootStore } from "../../shell/root-store";
import { CopyCommand, CutCommand, PasteCommand } from "../commands/clipboard";
import { commandMap } from "../commands/trigger-table";
import { createStore, settle } from "./store";
import { buildTree } from "./tree";

export const asyncFailure = "Erreur lors de l'exécution de la commande asynchrone en transaction:";

/** Rows A, B, C at the top; B holds B1 (finished, holding B1a) and B2. No undo step yet. */
export function clipboardStore() {
  const store = createStore();
  const items = buildTree(store, { A: {}, B: { B1: { B1a: {} }, B2: {} }, C: {} });
  store.transactions.transaction(() => items.B1.updateFinished(true), commandMap.ChangeFinishedWithMouse);
  store.transactions.clearStacks();
  return store;
}

/** B's subtree as the clipboard holds it. */
export const bText = "- [ ] B\n  - [x] B1\n    - [ ] B1a\n  - [ ] B2";

interface HostOptions {
  read?: () => Promise<string | null>;
  write?: (text: string) => Promise<void>;
}

/** A host whose clipboard answers as told; records clipboard writes, save messages and saves. */
export function clipboardHost({ read = async () => "", write = async () => {} }: HostOptions = {}) {
  const writes: string[] = [];
  const saves: string[] = [];
  const messages: Record<string, unknown>[] = [];
  const records = new HostRecords();
  setHostTransport({
    platform: "linux",
    invoke: async (name, args) => {
      if (name === "plugin:clipboard-manager|write_text") {
        writes.push(args!.text as string);
        return write(args!.text as string);
      }
      if (name === "plugin:clipboard-manager|read_text") return read();
      if (name === "save_document_changes") {
        messages.push(args!);
        const text = records.apply(args!);
        if (text !== null) saves.push(text);
        return;
      }
      throw new Error("unexpected host command " + name);
    },
    listen: async () => () => {},
  });
  return { writes, saves, messages };
}

export function consoleErrors() {
  vi.spyOn(console, "log").mockImplementation(() => {});
  return vi.spyOn(console, "error").mockImplementation(() => {});
}

export async function run(store: RootStore, command: CopyCommand | CutCommand | PasteCommand) {
  store.commands.executeCommand(command);
  // The save after the commit waits for the next frame.
  for (let turn = 0; turn < 8; turn++) await settle();
}

export const copy = () => new CopyCommand(commandMap.CopyWithKeyboard);
export const cut = () => new CutCommand(commandMap.CutWithKeyboard);
