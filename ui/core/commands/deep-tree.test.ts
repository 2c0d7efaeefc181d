// A document nested 10,000 levels deep: the folder progress the views read and the walks over
// the tree (the document text, the check list, the copy of a subtree) work at that depth as they
// do on a flat list.
import { runInAction } from "mobx";
import { setHostTransport } from "../../host/bridge";
import type { ItemData } from "../model/item";
import { createStore, settle, testId } from "../testing/store";
import { parseCheckList } from "./check-list";
import { CopyCommand } from "./clipboard";
import { planCopy } from "./duplication";
import { ToggleFinishedCommand } from "./finishing";
import type { RootStore } from "../../shell/root-store";
import { commandMap } from "./trigger-table";

const depth = 10_000;
const levelId = (level: number) => testId("d", level);

/** One item per level, each the only child of the one above; returns the store. */
function deepChain(): RootStore {
  const store = createStore();
  const records: ItemData[] = [];
  for (let level = 0; level < depth; level++)
    records.push({
      id: levelId(level),
      parent_id: level === 0 ? "root" : levelId(level - 1),
      position: "a0",
      text: "level " + level,
    });
  store.pool.JSONToPool(JSON.stringify(records));
  return store;
}

let clipboard = "";

beforeEach(() => {
  clipboard = "";
  setHostTransport({
    platform: "linux",
    invoke: async (name, args) => {
      if (name === "plugin:clipboard-manager|write_text") return void (clipboard = args!.text as string);
      if (name === "plugin:clipboard-manager|read_text") return clipboard;
      if (name === "atomic_write") return null;
      throw new Error("unexpected host command " + name);
    },
    listen: async () => () => {},
  });
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
});

afterEach(() => {
  setHostTransport(undefined);
  vi.restoreAllMocks();
});

function select(store: RootStore, level: number) {
  runInAction(() => {
    store.ui.selection.replace([levelId(level)]);
    store.ui.path.replace(Array.from({ length: level + 1 }, (_, at) => levelId(at)));
  });
}

it(
  "works out the folder progress of every level, also after an edit at the bottom",
  { timeout: 60_000 },
  () => {
    const store = deepChain();
    const top = store.pool.getItemById(levelId(0))!;
    const middle = store.pool.getItemById(levelId(depth / 2))!;
    expect([top.progression, middle.progression]).toEqual([0, 0]);
    select(store, depth - 1);
    store.commands.executeCommand(new ToggleFinishedCommand(commandMap.ToggleFinishedWithKeyboard));
    expect([top.progression, middle.progression]).toEqual([1, 1]);
    expect(store.columns.allColumns).toHaveLength(depth + 1);
  },
);

it("writes, copies and plans the duplicate of the whole depth", { timeout: 60_000 }, async () => {
  const store = deepChain();
  expect(JSON.parse(store.pool.poolToJSON())).toHaveLength(depth);

  select(store, 0);
  store.commands.executeCommand(new CopyCommand(commandMap.CopyWithKeyboard));
  await settle();
  const lines = clipboard.split("\n");
  expect(lines).toHaveLength(depth);
  expect(lines[depth - 1]).toBe("  ".repeat(depth - 1) + "- [ ] level " + (depth - 1));
  expect(parseCheckList(clipboard).items[0].text).toBe("level 0");

  const copies: ItemData[] = [];
  planCopy(store.pool, store.pool.getItemById(levelId(0))!, "root", "a1", "kept", copies);
  expect(copies).toHaveLength(depth);
  expect(copies.every((copy, at) => at === 0 || copy.parent_id === copies[at - 1].id)).toBe(true);
});
