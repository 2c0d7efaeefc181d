import { runInAction } from "mobx";
import { ChangeTextCommand } from "../core/commands/editing";
import { commandMap } from "../core/commands/trigger-table";
import { registerPendingTextCommit } from "../core/input/pending-text";
import { addItems, createStore, documentPath, settle, testId } from "../core/testing/store";
import { setHostTransport } from "../host/bridge";
import { closeWhenSaved } from "./close-window";
import { FakeHost } from "./testing/fake-host";

const item = testId("a");

afterEach(() => {
  setHostTransport(undefined);
  vi.restoreAllMocks();
});

/** A document with one item, being edited when its editor holds `typed` until it commits. */
async function editing(typed: string | null) {
  const host = new FakeHost();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  const store = createStore();
  addItems(store, { id: item, text: "milk" });
  await settle();
  if (typed === null) return { host, store };
  runInAction(() => store.ui.setEditingItemId(item));
  // As the item's editor does: its commit stores the typed text.
  const commit = () =>
    store.commands.executeCommand(
      new ChangeTextCommand(commandMap.ChangeTextWithKeyboard, { itemId: item, value: typed }),
    );
  onTestFinished(registerPendingTextCommit(item, commit));
  return { host, store };
}

const savedText = (host: FakeHost) => JSON.parse(host.files.get(documentPath)!)[0].text;

describe("closing the window", () => {
  it("hands the edited item's typed text in, and closes once its save has ended", async () => {
    const { host, store } = await editing("milk and bread");
    host.hold("save_document_changes");
    const closed = closeWhenSaved(store);
    await settle();
    expect([host.pending("save_document_changes"), host.callsOf("plugin:window|destroy").length]).toEqual([
      1, 0,
    ]);
    host.release("save_document_changes");
    await closed;
    expect(savedText(host)).toBe("milk and bread");
    expect(host.callsOf("plugin:window|destroy")).toHaveLength(1);
  });

  it("closes once a save that fails has ended, which the close guard reports", async () => {
    const { host, store } = await editing("milk and bread");
    vi.spyOn(console, "error").mockImplementation(() => {});
    host.hold("save_document_changes");
    const closed = closeWhenSaved(store);
    await settle();
    host.refuse("save_document_changes", "disk full");
    await closed;
    expect([savedText(host), host.callsOf("plugin:window|destroy").length]).toEqual(["milk", 1]);
  });

  it("closes at once when nothing is edited and no save runs", async () => {
    const { host, store } = await editing(null);
    await closeWhenSaved(store);
    expect([
      host.callsOf("save_document_changes").length,
      host.callsOf("plugin:window|destroy").length,
    ]).toEqual([1, 1]);
  });
});
