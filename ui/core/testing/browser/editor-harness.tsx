// A page for browser tests of the item editor and the clipboard commands: the rows of the
// columns with their editors, and small stand-ins for the keyboard bindings and the mouse
// handlers that start and move the editing. Outside the program it talks to a fake host.
import { configure, runInAction } from "mobx";
import { observer } from "mobx-react-lite";
import { useEffect } from "react";
import { createRoot } from "react-dom/client";
import { runsInHost, setHostTransport, type HostTransport } from "../../../host/bridge";
import { CopyCommand, CutCommand, PasteCommand } from "../../commands/clipboard";
import type { Command, CommandParams } from "../../commands/command";
import { CreateItemCommand } from "../../commands/creation";
import {
  ChangeEditCaretCommand,
  ChangeEditCaretDownCommand,
  ChangeEditCaretUpCommand,
  ChangeTextCommand,
  EnterEditCommand,
  ExitEditCommand,
} from "../../commands/editing";
import { rootStore } from "../../../shell/root-store";
import { SelectCommand } from "../../commands/selection";
import { commandMap, type Trigger } from "../../commands/trigger-table";
import { useHotkey, HotkeysProvider } from "../../input/HotkeysProvider";
import { generateKeys } from "../../model/position-keys";
import { registerFormats } from "../../model/schemas";
import { getCaretOffset } from "../../views/editor-caret";
import { ItemEditor } from "../../views/ItemEditor";
import { StoreProvider, useStore } from "../../commands/store-context";

registerFormats();
configure({ enforceActions: "always" });

/** A host with an in-memory clipboard that can be made to fail; saves are counted. */
const fakeHost = {
  clipboard: "" as string | null,
  clipboardFails: false,
  saves: 0,
};

if (!runsInHost()) {
  const transport: HostTransport = {
    platform: "linux",
    async invoke(name, args) {
      if (name === "plugin:clipboard-manager|read_text" || name === "plugin:clipboard-manager|write_text") {
        if (fakeHost.clipboardFails) throw "clipboard unavailable";
        if (name.endsWith("read_text")) return fakeHost.clipboard;
        fakeHost.clipboard = String(args?.text);
        return null;
      }
      if (name === "atomic_write") {
        fakeHost.saves++;
        return null;
      }
      throw `${name} is not available in this harness`;
    },
    listen: async () => () => {},
  };
  setHostTransport(transport);
}

const store = rootStore();

// Each class takes its own params record; the page hands them over as given.
const commandClasses: Record<string, new (trigger: Trigger, params?: never) => Command> = {
  EnterEditCommand,
  ExitEditCommand,
  ChangeTextCommand,
  ChangeEditCaretUpCommand,
  ChangeEditCaretDownCommand,
  ChangeEditCaretCommand,
  CreateItemCommand,
  CopyCommand,
  CutCommand,
  PasteCommand,
};

interface HarnessItem {
  id: string;
  text?: string;
  parent?: string;
  finished?: boolean;
}

interface LoadOptions {
  selection?: string[];
  path?: string[];
  documentPath?: string;
}

function itemIdOf(target: EventTarget | null): string | undefined {
  const row = target instanceof Element ? target.closest(".item-container") : null;
  return row?.getAttribute("data-id") ?? undefined;
}

const harness = {
  /** Replaces the document; siblings get keys in list order. */
  load(
    items: HarnessItem[],
    { selection = [], path = [], documentPath = "/tmp/harness.tvl" }: LoadOptions = {},
  ): void {
    runInAction(() => {
      store.file.currentFile = documentPath;
      store.ui.setEditingItemId(null);
    });
    store.transactions.transaction(() => {
      store.pool.clear();
      const parents = [...new Set(items.map((item) => item.parent ?? "root"))];
      for (const parent of parents) {
        const siblings = items.filter((item) => (item.parent ?? "root") === parent);
        const keys = generateKeys(siblings.length);
        siblings.forEach((item, at) =>
          store.pool.addItem({
            id: item.id,
            text: item.text ?? "",
            parent_id: parent,
            position: keys[at],
            finished: item.finished ?? false,
          }),
        );
      }
    }, commandMap.replacePool);
    runInAction(() => {
      store.transactions.clearStacks();
      store.ui.selection.replace(selection);
      store.ui.path.replace(path);
    });
  },
  state() {
    const { ui, transactions, pool } = store;
    return {
      context: ui.context,
      editingItemId: ui.editingItemId,
      selection: ui.selection.slice(),
      path: ui.path.slice(),
      undoDepth: transactions.undoStack.length,
      transactionOpen: transactions.transactionType !== "none",
      items: pool.items.map(({ id, text, parent_id, position, finished, finishedAt }) => ({
        id,
        text,
        parent_id,
        position,
        finished,
        finishedAt: finishedAt?.toISOString() ?? null,
      })),
    };
  },
  /** Runs a command by class and trigger row names, as the bindings and menus do. */
  execute(commandName: string, triggerName: keyof typeof commandMap, params?: CommandParams): void {
    store.commands.executeCommand(new commandClasses[commandName](commandMap[triggerName], params as never));
  },
  undo(): void {
    store.transactions.undo();
  },
  /** The item whose editor has the focus, and the caret's offset in it. */
  caret(): { itemId: string | undefined; offset: number } {
    const active = document.activeElement;
    if (!(active instanceof HTMLElement) || !active.classList.contains("editor")) {
      return { itemId: undefined, offset: -1 };
    }
    return { itemId: itemIdOf(active), offset: getCaretOffset(active) };
  },
  fakeHost,
};

declare global {
  interface Window {
    harness: typeof harness;
  }
}
window.harness = harness;

/** Stand-ins for the Enter and F2 bindings. */
function EditBindings() {
  const enterEdit = () =>
    store.commands.executeCommand(
      new EnterEditCommand(commandMap.EnterEditWithKeyboard, { trigger: "ENTER_SELECTED_ITEM" }),
    );
  useHotkey("enter", enterEdit, { preventDefault: true });
  useHotkey("f2", enterEdit);
  return null;
}

/** Stand-ins for the mouse handlers: select on press, move or leave the editing, double click. */
function useMouseStandIns() {
  useEffect(() => {
    const onMouseDown = (event: MouseEvent) => {
      const itemId = itemIdOf(event.target);
      if (store.ui.context === "edition") {
        if (itemId === undefined) {
          store.commands.executeCommand(new ExitEditCommand(commandMap.ExitEditWithMouse));
        } else if (itemId !== store.ui.editingItemId && (event.target as Element).closest(".editor")) {
          store.commands.executeCommand(
            new ChangeEditCaretCommand(commandMap.ChangeEditCaretWithMouse, {
              itemId,
              point: { x: event.clientX, y: event.clientY },
            }),
          );
        }
      } else if (itemId !== undefined) {
        store.commands.executeCommand(new SelectCommand(commandMap.SelectWithLeftClick, { itemId }));
      }
    };
    const onDoubleClick = (event: MouseEvent) => {
      const itemId = itemIdOf(event.target);
      if (itemId === undefined) return;
      store.commands.executeCommand(
        new EnterEditCommand(commandMap.EnterEditWithMouse, { trigger: "DOUBLE_CLICK", itemId }),
      );
    };
    window.addEventListener("mousedown", onMouseDown);
    window.addEventListener("dblclick", onDoubleClick);
    return () => {
      window.removeEventListener("mousedown", onMouseDown);
      window.removeEventListener("dblclick", onDoubleClick);
    };
  }, []);
}

const Rows = observer(function Rows() {
  const { columns } = useStore();
  useMouseStandIns();
  return (
    <div className="harness-columns">
      {columns.allColumns.map((column) => (
        <div className="column" data-id={column.columnId} key={column.columnId}>
          {column.columnItems.map(({ item }) => (
            <div className="item-container" data-id={item.id} key={item.id}>
              <div className="item" data-id={item.id}>
                <ItemEditor itemId={item.id} text={item.text} />
              </div>
            </div>
          ))}
        </div>
      ))}
    </div>
  );
});

const style = document.createElement("style");
style.textContent = `
  .harness-columns { display: flex; gap: 16px; padding: 16px; font: 16px/20px "DejaVu Sans Mono", monospace; }
  .harness-columns .column { width: 240px; min-height: 100px; background: #eee; }
  .harness-columns .item { margin: 4px; border: 1px solid #999; }
`;
document.head.append(style);
const container = document.createElement("div");
container.id = "harness-root";
document.body.append(container);
createRoot(container).render(
  <StoreProvider>
    <HotkeysProvider>
      <EditBindings />
      <Rows />
    </HotkeysProvider>
  </StoreProvider>,
);
