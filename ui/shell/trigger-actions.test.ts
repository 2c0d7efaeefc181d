// Invariants of the trigger table and the actions built from it, as the key bindings, the context
// menu and the shortcuts panel read them.
import type { Command } from "../core/commands/command";
import { coreActions } from "../core/commands/trigger-actions";
import { triggerRows, type KeyboardTrigger } from "../core/commands/trigger-table";
import { entryKeyBindings } from "../core/input/entry-key-bindings";
import { keyboardBindings } from "../core/input/keyboard-bindings";
import type { InteractionContext } from "../core/state/interaction-state";
import { columnMenuRows, itemMenuRows } from "../core/views/context-menu-rows";
import { documentActions } from "../documents/document-actions";
import { documentKeyBindings } from "../documents/document-key-bindings";
import { createStore } from "../core/testing/store";
import { shortcutRows } from "./ShortcutsOverlay";

const keyboardRows = triggerRows.filter(
  (row): row is (typeof triggerRows)[number] & KeyboardTrigger => row.type === "Keyboard",
);
const contexts: InteractionContext[] = ["none", "selection", "edition", "drag", "dialog", "contextmenu"];
const platforms = [
  ["linux", "winKeys"],
  ["macos", "macKeys"],
] as const;

// The same key whatever order its modifiers are written in.
const normalised = (keys: string) => keys.split("+").sort().join("+");

/** The rows the key bindings listen to: the core's, the entry keys and the documents'. */
const boundRows = new Set(
  [
    ...keyboardBindings({ executeCommand: () => {} }, "linux"),
    ...entryKeyBindings({ executeCommand: () => {} }, "linux"),
    ...documentKeyBindings(createStore().commands, "linux"),
  ].map(({ row }) => row.name),
);

describe("the trigger table", () => {
  it.each(platforms)(
    "gives no two keyboard rows of one context the same key under %j",
    (_platform, column) => {
      const clashes = contexts.flatMap((context) => {
        const rows = keyboardRows.filter((row) => row.context === context);
        return rows.filter((row, index) =>
          rows.slice(0, index).some((earlier) => normalised(earlier[column]) === normalised(row[column])),
        );
      });
      expect(clashes.map((row) => row.name)).toEqual([]);
    },
  );

  it("keeps the core's and the documents' actions apart", () => {
    const both = Object.keys(coreActions).filter((name) => name in documentActions);
    expect(both).toEqual([]);
  });
});

describe("the shortcuts panel", () => {
  // While editing, the item editor takes the keys itself.
  it.each(contexts)("lists in the context %j only rows that are bound", (context) => {
    // The panel draws the keyboard rows it lists; a mouse row it lists draws nothing.
    const unbound = shortcutRows(context)
      .filter((row) => row.type === "Keyboard" && row.context !== "edition" && !boundRows.has(row.name))
      .map((row) => row.name);
    expect(unbound).toEqual([]);
  });
});

describe("the context menu", () => {
  const entries = [...itemMenuRows, ...columnMenuRows].flatMap((row) =>
    row === "separator" ? [] : "entries" in row ? row.entries : [row],
  );

  it("shows on its entries only key caps the key bindings listen to", () => {
    const shown = entries.filter((entry) => entry.keys.type === "Keyboard");
    expect(shown.filter((entry) => !boundRows.has(entry.keys.name)).map((entry) => entry.label)).toEqual([]);
  });

  it("runs under each entry with key caps the command those keys build, save Create below (Enter's caps)", () => {
    const actions: Record<string, () => Command> = coreActions as never;
    const differing = entries
      .filter((entry) => entry.keys.type === "Keyboard")
      .filter(
        (entry) =>
          entry.runs("root", undefined as never).constructor !== actions[entry.keys.name]().constructor,
      )
      .map((entry) => entry.label);
    expect(differing).toEqual(["Create below"]);
  });
});
