import fc from "fast-check";
import { autorun, observe, runInAction } from "mobx";
import { setHostTransport } from "../../host/bridge";
import type { RootStore } from "../../shell/root-store";
import type { HoveredKind } from "../state/interaction-state";
import { createStore, settle } from "../testing/store";
import { checkInvariants, documentOf, drain, drawnRows, recordingHost } from "../testing/session-checks";
import { buildTree, pressedRow } from "../testing/tree";
import { PasteCommand } from "./clipboard";
import type { Command } from "./command";
import { CreateChildCommand, CreateItemCommand } from "./creation";
import { DeleteCommand } from "./deletion";
import {
  CancelDragCommand,
  DuplicateSelectionWithDragCommand,
  MoveSelectionWithDragCommand,
} from "./drag-drop";
import {
  ChangeEditCaretCommand,
  ChangeEditCaretDownCommand,
  ChangeTextCommand,
  EnterEditCommand,
  ExitEditCommand,
} from "./editing";
import { RedoCommand, UndoCommand } from "./history";
import { SelectCommand } from "./selection";
import { commandMap } from "./trigger-table";

// Random sessions of a user who does two things at once: edits ended, drops released and
// creations followed by Delete while a paste, an undo or a redo of more than one slice runs.
// After every step the document and what is drawn of it must hold together, and at the end
// nothing typed may be missing, the saved text must be the pool, and undo of everything must
// give the first document back, redo of everything the last.

// 600 lines: a paste, and its undo and redo, run in three slices.
const pastedText = Array.from({ length: 600 }, (_, at) => `- [ ] pasted ${at}`).join("\n");

type EditEnd = "escape" | "click" | "arrow";

type Step =
  | { kind: "click"; pick: number }
  | { kind: "edit"; pick: number; end: EditEnd }
  | { kind: "drop"; pick: number; target: number; place: HoveredKind; copy: boolean }
  | { kind: "create"; child: boolean; thenDelete: boolean }
  | { kind: "escape" }
  | { kind: "delete" }
  | { kind: "paste" }
  | { kind: "undo" }
  | { kind: "redo" }
  | { kind: "tick" }
  | { kind: "busy"; start: "paste" | "undo" | "redo"; pick: number; during: readonly Step[] };

const simpleStep: fc.Arbitrary<Step> = fc.oneof(
  fc.record({ kind: fc.constant("click" as const), pick: fc.nat() }),
  fc.record({
    kind: fc.constant("edit" as const),
    pick: fc.nat(),
    end: fc.constantFrom<EditEnd>("escape", "click", "arrow"),
  }),
  fc.record({
    kind: fc.constant("drop" as const),
    pick: fc.nat(),
    target: fc.nat(),
    place: fc.constantFrom<HoveredKind>("before", "after", "in"),
    copy: fc.boolean(),
  }),
  fc.record({ kind: fc.constant("create" as const), child: fc.boolean(), thenDelete: fc.boolean() }),
  fc.constant({ kind: "escape" as const }),
  fc.constant({ kind: "delete" as const }),
  fc.constant({ kind: "paste" as const }),
  fc.constant({ kind: "undo" as const }),
  fc.constant({ kind: "redo" as const }),
  fc.constant({ kind: "tick" as const }),
);

// A long change, and what the user does while it runs: the steps of `during` are given while it
// is under way, a task apart.
const busyStep: fc.Arbitrary<Step> = fc.record({
  kind: fc.constant("busy" as const),
  start: fc.constantFrom("paste" as const, "undo" as const, "redo" as const),
  pick: fc.nat(),
  during: fc.array(simpleStep, { minLength: 1, maxLength: 4 }),
});

const stepArbitrary: fc.Arbitrary<Step> = fc.oneof(
  { arbitrary: simpleStep, weight: 2 },
  { arbitrary: busyStep, weight: 1 },
);

/** The rows of the drawn columns, for a step to pick from. */
function shownRows(store: RootStore): string[] {
  return store.columns.displayedColumns.flatMap((column) => column.columnItems.map((row) => row.item.id));
}

interface Typed {
  readonly itemId: string;
  readonly text: string;
}

let typedCount = 0;
/** Drops released where one may land, in the running session. */
let dropsGiven = 0;

function give(store: RootStore, ...commands: Command[]): void {
  for (const command of commands) {
    try {
      store.commands.executeCommand(command);
    } catch (error) {
      // A command that found nothing to change (a drop beside itself) is refused so, at once.
      if (!String(error).includes("No operations to commit")) throw error;
    }
  }
}

/** Gives the step's commands; answers the text it typed, if any. */
function take(store: RootStore, step: Step): Typed | undefined {
  const rows = shownRows(store);
  const row = (pick: number) => rows[pick % rows.length];
  switch (step.kind) {
    case "click":
      if (rows.length > 0)
        give(store, new SelectCommand(commandMap.SelectWithLeftClick, { itemId: row(step.pick) }));
      return undefined;
    case "edit": {
      if (rows.length === 0 || store.ui.context !== "selection") return undefined;
      const itemId = row(step.pick);
      give(store, new EnterEditCommand(commandMap.EnterEditWithMouse, { trigger: "DOUBLE_CLICK", itemId }));
      if (store.ui.editingItemId !== itemId) return undefined;
      const text = `typed ${++typedCount}`;
      // The editor hands its text in as the editing ends: the text first, then the end.
      const end =
        step.end === "escape"
          ? new ExitEditCommand(commandMap.ExitEditWithKeyboard)
          : step.end === "click"
            ? new ChangeEditCaretCommand(commandMap.ChangeEditCaretWithMouse, { itemId: row(step.pick + 1) })
            : new ChangeEditCaretDownCommand(commandMap.ChangeEditCaretDownWithKeyboard, {
                itemId,
                caretPosition: 0,
              });
      give(store, new ChangeTextCommand(commandMap.ChangeTextWithKeyboard, { itemId, value: text }), end);
      give(store, new ExitEditCommand(commandMap.ExitEditWithKeyboard));
      return { itemId, text };
    }
    case "drop": {
      if (rows.length === 0 || store.ui.context !== "selection") return undefined;
      const dragged = row(step.pick);
      give(store, new SelectCommand(commandMap.SelectWithLeftClick, { itemId: dragged }));
      runInAction(() => {
        store.ui.dragging = { ...pressedRow("A"), itemId: dragged, status: "drag" };
        store.ui.setHoveredItemId(row(step.target), step.place);
      });
      const drop = step.copy
        ? new DuplicateSelectionWithDragCommand(commandMap.DuplicateSelectionWithDrag)
        : new MoveSelectionWithDragCommand(commandMap.MoveSelectionWithDrag);
      // As the release does: a drop only where one may land, and the drag ended in any case.
      if (store.ui.isValidDrop()) {
        give(store, drop);
        dropsGiven++;
      }
      give(store, new CancelDragCommand(commandMap.CancelDragWithMouseUp));
      runInAction(() => store.ui.setHoveredItemId(null, null));
      return undefined;
    }
    case "create":
      give(
        store,
        step.child
          ? new CreateChildCommand(commandMap.CreateChildWithKeyboard, {})
          : new CreateItemCommand(commandMap.CreateItemWithKeyboard, {}),
      );
      if (step.thenDelete) give(store, new DeleteCommand(commandMap.DeleteWithKeyboard));
      return undefined;
    case "escape":
      give(store, new ExitEditCommand(commandMap.ExitEditWithKeyboard));
      return undefined;
    case "delete":
      give(store, new DeleteCommand(commandMap.DeleteWithKeyboard));
      return undefined;
    case "paste":
      give(store, new PasteCommand(commandMap.PasteWithKeyboard, {}));
      return undefined;
    case "undo":
      give(store, new UndoCommand(commandMap.UndoWithKeyboard));
      return undefined;
    case "redo":
      give(store, new RedoCommand(commandMap.RedoWithKeyboard));
      return undefined;
    case "tick":
    case "busy":
      return undefined;
  }
}

async function session(steps: readonly Step[]): Promise<void> {
  const saves = recordingHost(pastedText);
  dropsGiven = 0;
  const store = createStore();
  buildTree(store, { A: { A1: {}, A2: {} }, B: {}, C: { C1: {} }, D: {} });
  runInAction(() => store.ui.setContainerSize(1400, 800));
  const first = documentOf(store);
  const drawn = drawnRows(store);
  // What reached the document as typed text, and what the user was told did not.
  const stored: Typed[] = [];
  let drops = 0;
  const stopRecording = observe(store.transactions.undoStack, (change) => {
    if (change.type !== "splice") return;
    for (const record of change.added) {
      const trigger = record.trigger?.name;
      if (trigger === "MoveSelectionWithDrag" || trigger === "DuplicateSelectionWithDrag") drops++;
      for (const operation of record.operations)
        if (operation.type === "update" && operation.property === "text")
          stored.push({ itemId: operation.itemId, text: operation.newValue as string });
    }
  });
  let notApplied = 0;
  const stopCounting = autorun(() => {
    if (store.ui.notAppliedCommand !== null) notApplied++;
  });
  const typed: Typed[] = [];
  // Items typed into that were later gone for a while: their text may have found no item.
  const gone = new Set<string>();
  try {
    const run = async (step: Step) => {
      const text = take(store, step);
      if (text !== undefined) typed.push(text);
      checkInvariants(store, drawn.read());
      // A step that waits lets the work under way take one more task, a slice for one.
      await settle();
      checkInvariants(store, drawn.read());
      for (const one of typed) if (store.pool.getItemById(one.itemId) === undefined) gone.add(one.itemId);
    };
    for (const step of steps) {
      if (step.kind !== "busy") {
        await run(step);
        continue;
      }
      if (step.start === "paste") {
        const rows = shownRows(store);
        if (store.ui.context === "none" || store.ui.context === "selection")
          give(
            store,
            new SelectCommand(commandMap.SelectWithLeftClick, { itemId: rows[step.pick % rows.length] }),
          );
        give(store, new PasteCommand(commandMap.PasteWithKeyboard, {}));
      } else {
        await drain(store);
        give(
          store,
          step.start === "undo"
            ? new UndoCommand(commandMap.UndoWithKeyboard)
            : new RedoCommand(commandMap.RedoWithKeyboard),
        );
      }
      for (const during of step.during) await run(during);
    }
    await drain(store);
    checkInvariants(store, drawn.read());
    // Every text typed is stored, unless the user was told that its item was gone by its turn.
    const missing = typed.filter(
      (one) => !stored.some((kept) => kept.itemId === one.itemId && kept.text === one.text),
    );
    expect(missing.filter((one) => !gone.has(one.itemId))).toEqual([]);
    expect(missing.length).toBeLessThanOrEqual(notApplied);
    // Every drop released lands, or the user is told why not.
    expect(dropsGiven - drops).toBeLessThanOrEqual(notApplied);
    if (missing.length > 0) expect(store.ui.notAppliedCommand).not.toBeNull();
    if (saves.length > 0) expect(saves.at(-1)).toBe(store.pool.poolToJSON());
    const last = documentOf(store);
    const recorded = store.transactions.undoStack.length;
    for (let step = 0; step < recorded; step++) {
      store.transactions.undo();
      await drain(store);
    }
    expect(documentOf(store)).toEqual(first);
    for (let step = 0; step < recorded; step++) {
      store.transactions.redo();
      await drain(store);
    }
    expect(documentOf(store)).toEqual(last);
  } finally {
    stopRecording();
    stopCounting();
    drawn.stop();
  }
}

describe("random sessions that do two things at once", () => {
  beforeEach(() => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "info").mockImplementation(() => {});
    // A step that finds nothing to act on (an empty commit) is refused and logged, never a fault here.
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    setHostTransport(undefined);
    vi.restoreAllMocks();
  });

  // Sessions that once failed, run first every time: an edit ended by Escape during a paste
  // lost its text; a drop, and Ctrl+Enter then Delete, given during a paste.
  const knownFailures: Step[][] = [
    [
      { kind: "busy", start: "paste", pick: 0, during: [{ kind: "edit", pick: 0, end: "escape" }] },
      { kind: "paste" },
    ],
    [
      {
        kind: "busy",
        start: "paste",
        pick: 1,
        during: [{ kind: "drop", pick: 2, target: 0, place: "in", copy: false }],
      },
      { kind: "undo" },
    ],
    [
      {
        kind: "busy",
        start: "paste",
        pick: 0,
        during: [
          { kind: "click", pick: 1 },
          { kind: "create", child: true, thenDelete: true },
          { kind: "tick" },
        ],
      },
    ],
    [
      { kind: "busy", start: "paste", pick: 0, during: [{ kind: "tick" }] },
      {
        kind: "busy",
        start: "undo",
        pick: 0,
        during: [
          { kind: "edit", pick: 3, end: "click" },
          { kind: "drop", pick: 1, target: 4, place: "after", copy: true },
        ],
      },
      { kind: "busy", start: "redo", pick: 0, during: [{ kind: "edit", pick: 2, end: "arrow" }] },
    ],
  ];

  it("keep the document whole, drawn as it is, and every text typed", async () => {
    await fc.assert(fc.asyncProperty(fc.array(stepArbitrary, { minLength: 1, maxLength: 14 }), session), {
      numRuns: 40,
      seed: 43,
      examples: knownFailures.map((steps): [Step[]] => [steps]),
    });
  }, 120_000);
});
