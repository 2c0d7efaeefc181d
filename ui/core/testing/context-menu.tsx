// The context menu drawn over a small tree, and the reads its tests make of it.
import { act, fireEvent } from "@testing-library/react";
import { runInAction } from "mobx";
import { setHostTransport } from "../../host/bridge";
import { SaveCurrentFileCommand } from "../../documents/save-current-file";
import type { RootStore } from "../../shell/root-store";
import type { Command } from "../commands/command";
import { ContextMenu } from "../views/ContextMenu";
import { SUBMENU_DELAY } from "../views/context-menu-frame";
import { renderWithStore } from "./render";
import { createStore } from "./store";
import { arrange, buildTree, idOf, namesOf, type Arrangement } from "./tree";

// A, B, C at the top level; F (F1, F2); E without children.
const tree = { A: {}, B: {}, C: {}, F: { F1: {}, F2: {} }, E: {} };

interface Ran {
  readonly command: string;
  readonly trigger: string;
  readonly params: unknown;
}

/** The host as the menu's commands reach it: a clipboard, and a window that refuses the focus. */
function fakeHost() {
  const host = { clipboard: "- [ ] Pasted", calls: [] as string[] };
  setHostTransport({
    platform: "linux",
    invoke: async (name, args = {}) => {
      host.calls.push(name);
      if (name === "plugin:clipboard-manager|read_text") return host.clipboard;
      if (name === "plugin:clipboard-manager|write_text") host.clipboard = String(args.text);
      if (name === "plugin:window|set_focus") throw new Error("the window no longer exists");
      return null;
    },
    listen: async () => () => undefined,
  });
  onTestFinished(() => setHostTransport(undefined));
  return host;
}

export function page(arrangement: Arrangement, menu: { columnId: string; itemId?: string }) {
  const host = fakeHost();
  const store = createStore();
  buildTree(store, tree);
  arrange(store, arrangement);
  const ran: Ran[] = [];
  const execute = store.commands.executeCommand.bind(store.commands);
  vi.spyOn(store.commands, "executeCommand").mockImplementation((command: Command) => {
    // The automatic save after each commit is no entry's doing.
    if (!(command instanceof SaveCurrentFileCommand)) {
      ran.push({ command: command.constructor.name, trigger: command.trigger.name, params: command.params });
    }
    execute(command);
  });
  document.body.innerHTML = '<div id="context-menu-container"></div>';
  renderWithStore(store, <ContextMenu />);
  const open = (at = { x: 100, y: 100 }) =>
    act(() =>
      runInAction(() =>
        store.ui.updateContextMenu({
          isOpen: true,
          columnId: menu.columnId === "root" ? "root" : idOf(menu.columnId),
          itemId: menu.itemId === undefined ? null : idOf(menu.itemId),
          ...at,
        }),
      ),
    );
  open();
  return { store, ran, open, host };
}

export const itemMenu = (arrangement: Arrangement = { selection: ["A"], path: ["A"] }, item = "B") =>
  page(arrangement, { columnId: "root", itemId: item });

export function entry(label: string): HTMLElement {
  const found = [...document.querySelectorAll<HTMLElement>(".context-menu-entry")].find(
    (element) => element.querySelector(".context-menu-label")?.textContent === label,
  );
  if (found === undefined) throw new Error("no entry " + label);
  return found;
}

/** Rests the pointer on a submenu's entry until the submenu opens. */
export function openSubmenu(label: string) {
  fireEvent.mouseEnter(entry(label));
  fireEvent.mouseMove(entry(label));
  act(() => vi.advanceTimersByTime(SUBMENU_DELAY));
}

/** The context's hover kind and the name of the row it marks. */
export const hover = (store: RootStore) => [
  store.ui.contextHoverType,
  store.ui.contextHoverTargetItemId === null ? null : namesOf([store.ui.contextHoverTargetItemId])[0],
];

/** Rows shown with a context mark, and the mark. */
export function markedRows(store: RootStore): string[] {
  return store.columns.allColumns.flatMap((column) =>
    column.columnItems.filter((row) => row.state !== "none").map((row) => `${row.item.text}:${row.state}`),
  );
}
