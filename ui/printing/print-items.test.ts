import type { RootStore } from "../shell/root-store";
import type { ItemData } from "../core/model/item";
import { addItems, createStore } from "../core/testing/store";
import {
  buildPrintItems,
  collectTasks,
  collectTasksRecursive,
  countPrintLines,
  getBreadcrumb,
  PRINT_OPTIONS,
  type PrintItem,
} from "./print-items";

type Row = [id: string, parent: string, position: string, text?: string, extra?: Partial<ItemData>];

/** A store holding the rows; an item's text is its id unless given. */
function storeOf(...rows: Row[]): RootStore {
  const store = createStore();
  addItems(
    store,
    ...rows.map(([id, parent_id, position, text = id, extra = {}]) => ({
      id,
      parent_id,
      position,
      text,
      ...extra,
    })),
  );
  return store;
}

/** A ticket written short: title, then checklist and breadcrumb when not empty. */
function ticket(title: string, checklist: string[] = [], breadcrumb: string[] = []) {
  return { title, checklist, breadcrumb };
}

function shortly(tickets: PrintItem[]) {
  return tickets.map(({ title, checklist, breadcrumb }) => ({ title, checklist, breadcrumb }));
}

const modes = ["individual", "individual_recursive", "folder_or_task", "folder_or_task_recursive"] as const;

let logged: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  logged = vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => logged.mockRestore());

describe("the print modes", () => {
  it("lists the four modes with their labels and two description lines, in the select's order", () => {
    expect(PRINT_OPTIONS.map(({ value, label }) => [value, label])).toEqual([
      ["individual", "Individual tasks"],
      ["individual_recursive", "Recursive individual tasks"],
      ["folder_or_task", "Folder or individual task (non-recursive)"],
      ["folder_or_task_recursive", "Folder or individual task (recursive)"],
    ]);
    expect(PRINT_OPTIONS.map((option) => option.description)).toEqual([
      ["Each selected task will be printed individually on a separate ticket.", "Folders are ignored."],
      [
        "Each selected task will be printed individually on a separate ticket.",
        "All tasks within the selected folders will be searched recursively and printed individually.",
      ],
      [
        "Selected tasks will be printed individually on separate tickets.",
        "Only the tasks directly contained in the selected folders will be grouped and printed under their immediate parent folder.",
      ],
      [
        "Selected tasks will be printed individually on separate tickets.",
        "All tasks within the selected folders will be searched recursively and grouped under their deepest parent folder.",
      ],
    ]);
  });
});

describe("tickets of the groceries example", () => {
  // Groceries (Milk, Bakery (Bread), Eggs) and Call the plumber; chosen plumber first.
  const groceries = () =>
    storeOf(
      ["groceries", "root", "a0", "Groceries"],
      ["plumber", "root", "a1", "Call the plumber"],
      ["milk", "groceries", "a0", "Milk"],
      ["bakery", "groceries", "a1", "Bakery"],
      ["bread", "bakery", "a0", "Bread"],
      ["eggs", "groceries", "a2", "Eggs"],
    );

  it.each<[string, ReturnType<typeof ticket>[], number]>([
    ["individual", [ticket("Call the plumber")], 1],
    [
      "individual_recursive",
      [
        ticket("Milk", [], ["Groceries"]),
        ticket("Bread", [], ["Groceries", "Bakery"]),
        ticket("Eggs", [], ["Groceries"]),
        ticket("Call the plumber"),
      ],
      8,
    ],
    ["folder_or_task", [ticket("Call the plumber"), ticket("Groceries", ["Milk", "Eggs"])], 4],
    [
      "folder_or_task_recursive",
      [
        ticket("Call the plumber"),
        ticket("Groceries", ["Milk", "Eggs"]),
        ticket("Bakery", ["Bread"], ["Groceries"]),
      ],
      7,
    ],
    ["folder_and_more", [], 0],
  ])("in mode %s", (mode, expected, lines) => {
    const store = groceries();
    const before = JSON.stringify(store.pool.items.map((item) => item.toPlain()));
    const tickets = buildPrintItems(["plumber", "groceries"], mode, true, store);
    expect(shortly(tickets)).toEqual(expected);
    expect(countPrintLines(tickets)).toBe(lines);
    expect(logged).toHaveBeenCalledWith("sortedFirstLevelItemsId", ["groceries", "plumber"]);
    expect(JSON.stringify(store.pool.items.map((item) => item.toPlain()))).toBe(before);
  });

  it("gives each ticket the id of its task or folder", () => {
    const tickets = buildPrintItems(["plumber", "groceries"], "folder_or_task_recursive", true, groceries());
    expect(tickets.map((t) => t.id)).toEqual(["plumber", "groceries", "bakery"]);
  });

  it("leaves the breadcrumb out with the flag off, and counts only titles and checklists", () => {
    const store = groceries();
    for (const mode of modes) {
      const tickets = buildPrintItems(["plumber", "groceries"], mode, false, store);
      expect(tickets.every((t) => t.breadcrumb.length === 0)).toBe(true);
      expect(countPrintLines(tickets)).toBe(tickets.reduce((sum, t) => sum + 1 + t.checklist.length, 0));
    }
  });
});

describe("choosing what to print", () => {
  // Top: A, B, C (tasks keyed in that order), F (F1, G (G1)), H holding only folders.
  const tree = () =>
    storeOf(
      ["A", "root", "a0"],
      ["B", "root", "a1"],
      ["C", "root", "a2"],
      ["F", "root", "a3"],
      ["F1", "F", "a0"],
      ["G", "F", "a1"],
      ["G1", "G", "a0"],
      ["H", "root", "a4"],
      ["H1", "H", "a0"],
      ["H1a", "H1", "a0"],
      ["H2", "H", "a1"],
      ["H2a", "H2", "a0"],
      ["H2b", "H2", "a1"],
    );

  const titles = (ids: string[], mode: string) =>
    buildPrintItems(ids, mode, true, tree()).map((t) => t.title);

  it.each(modes)("gives no ticket for an empty list in mode %s", (mode) => {
    expect(titles([], mode)).toEqual([]);
  });

  it.each(modes)("prints a selection made C, A, B in position order in mode %s", (mode) => {
    expect(titles(["C", "A", "B"], mode)).toEqual(["A", "B", "C"]);
  });

  it.each<[string, string[], string[]]>([
    ["individual", ["F", "H"], []],
    ["folder_or_task", ["H"], []],
    ["folder_or_task_recursive", ["H"], ["H1", "H2"]],
    ["individual_recursive", ["H"], ["H1a", "H2a", "H2b"]],
    ["folder_or_task", ["F", "A"], ["A", "F"]],
    ["folder_or_task_recursive", ["F", "A"], ["A", "F", "G"]],
    ["individual", ["A", "missing", "B"], ["A", "B"]],
  ])("in mode %s, %j gives %j", (mode, ids, expected) => {
    expect(titles(ids, mode)).toEqual(expected);
  });

  it.each<[string, string[]]>([
    ["individual", ["A", "A"]],
    ["individual_recursive", ["A", "A", "F1", "G1", "F1", "G1"]],
    ["folder_or_task", ["A", "A", "F", "F"]],
    ["folder_or_task_recursive", ["A", "A", "F", "G", "F", "G"]],
  ])("prints an id listed twice twice in mode %s", (mode, expected) => {
    expect(titles(["A", "F", "A", "F"], mode)).toEqual(expected);
  });

  it("keeps the listed order of items with equal positions", () => {
    const store = storeOf(["x", "root", "a0"], ["y", "root", "a0"], ["z", "root", "a0"]);
    expect(buildPrintItems(["z", "x", "y"], "individual", false, store).map((t) => t.id)).toEqual([
      "z",
      "x",
      "y",
    ]);
  });

  it("prints a finished task like an open one", () => {
    const store = storeOf(["open", "root", "a0", "Same"], ["done", "root", "a1", "Same", { finished: true }]);
    const [open, done] = collectTasks(["open", "done"], store, true);
    expect({ ...done, id: "open" }).toEqual(open);
  });
});

describe("breadcrumbs", () => {
  it.each<[string, Row[], string[]]>([
    ["a top-level item has none", [["t", "root", "a0"]], []],
    ["a task in the trash has none", [["t", "trash", "a0"]], []],
    [
      "a task in a trashed folder has the folder's text only",
      [
        ["f", "trash", "a0", "Old"],
        ["t", "f", "a0"],
      ],
      ["Old"],
    ],
    ["an unknown parent ends the walk", [["t", "gone", "a0"]], []],
    [
      "ancestors run from the top level down to the parent",
      [
        ["a", "root", "a0", "Top"],
        ["b", "a", "a0", "Middle"],
        ["t", "b", "a0"],
      ],
      ["Top", "Middle"],
    ],
    [
      "a parent loop ends where it comes back",
      [
        ["a", "b", "a0", "A"],
        ["b", "a", "a0", "B"],
        ["t", "a", "a1"],
      ],
      ["B", "A"],
    ],
  ])("%s", (_, rows, expected) => {
    expect(getBreadcrumb("t", storeOf(...rows))).toEqual(expected);
  });

  it("is empty for an unknown item", () => {
    expect(getBreadcrumb("nothing", storeOf(["t", "root", "a0"]))).toEqual([]);
  });
});

describe("trees that are not trees", () => {
  // An item whose child carries its own id, and two folders that are each other's parent.
  const duplicateIds = () =>
    storeOf(["d", "root", "a0", "Outer"], ["d", "d", "a0", "Inner"], ["t", "d", "a1", "Task"]);
  const parentLoop = () => storeOf(["a", "b", "a0", "A"], ["b", "a", "a0", "B"], ["t", "a", "a1", "Task"]);

  it.each(modes)("finish with each ticket once in mode %s", (mode) => {
    for (const [store, first] of [
      [duplicateIds(), "d"],
      [parentLoop(), "a"],
    ] as const) {
      const ids = buildPrintItems([first], mode, true, store).map((t) => t.id);
      expect(new Set(ids).size).toBe(ids.length);
    }
  });

  it("collect the task below the loop once", () => {
    expect(shortly(collectTasksRecursive(["a"], parentLoop(), true))).toEqual([
      ticket("Task", [], ["B", "A"]),
    ]);
    expect(shortly(collectTasksRecursive(["d"], duplicateIds(), false))).toEqual([ticket("Task")]);
    expect(shortly(buildPrintItems(["a"], "folder_or_task_recursive", false, parentLoop()))).toEqual([
      ticket("A", ["Task"]),
    ]);
  });
});
