// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { runInAction } from "mobx";
import { commandMap } from "../core/commands/trigger-table";
import { settle, testId } from "../core/testing/store";
import { changedElsewhereReason } from "../host/files";
import { rootStore } from "../shell/root-store";
import { ChangedElsewhereNotice } from "./ChangedElsewhereNotice";
import { OpenFileCommand } from "./file-commands";
import { FakeHost } from "./testing/fake-host";

const path = "/home/me/lists/plan.tvl";
const record = (name: string, text: string, position: string) => ({
  id: testId(name),
  parent_id: "root",
  position,
  text,
});
const opened = JSON.stringify([record("a", "Milk", "a0")]);
// Another program's version: an item added, renamed into place.
const theirs = JSON.stringify([record("a", "Milk", "a0"), record("z", "Added elsewhere", "a1")]);

let host: FakeHost;
const store = rootStore();
const waitUntil = (check: () => void) => vi.waitFor(check, { timeout: 2000, interval: 1 });
const texts = () => store.pool.getItemsByParentId("root").map((item) => item.text);
const saveCalls = () => host.callsOf("save_document_changes").map((call) => call.args);

beforeEach(() => {
  host = new FakeHost();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(async () => {
  cleanup();
  await settle();
  runInAction(() => (store.file.currentFile = null));
  vi.restoreAllMocks();
});

/** The document open, another program's version in its place, and an edit whose save is refused. */
async function refusedEdit() {
  host.files.set(path, opened);
  store.commands.executeCommand(new OpenFileCommand(commandMap.OpenRecentFileWithCli, { path }));
  await waitUntil(() => expect(store.file.currentFile).toBe(path));
  host.files.set(path, theirs);
  host.changedElsewhere.add(path);
  store.transactions.transaction(
    () => store.pool.getItemById(testId("a"))!.updateText("Milk and eggs"),
    commandMap.ExitEditWithKeyboard,
  );
  await waitUntil(() => expect(store.file.saveError).toBe(changedElsewhereReason));
  render(<ChangedElsewhereNotice />);
}

describe("another program's version of the open document", () => {
  it("is not written over by the next edit, and the notice asks which to keep", async () => {
    await refusedEdit();
    expect(host.files.get(path)).toBe(theirs);
    expect(screen.getByRole("alertdialog").textContent).toMatch(/^Another program changed plan\.tvl/);
    // A second edit is refused the same way.
    store.transactions.transaction(
      () => store.pool.getItemById(testId("a"))!.updateText("Milk, eggs"),
      commandMap.ExitEditWithKeyboard,
    );
    await waitUntil(() => expect(saveCalls().filter((args) => args.write)).toHaveLength(2));
    await settle();
    expect(host.files.get(path)).toBe(theirs);
    expect(store.file.saveError).toBe(changedElsewhereReason);
  });

  it("is read in the window's place when the user opens it", async () => {
    await refusedEdit();
    fireEvent.click(screen.getByText("Open the other version"));
    await waitUntil(() => expect(texts()).toEqual(["Milk", "Added elsewhere"]));
    expect(host.files.get(path)).toBe(theirs);
    expect(store.file.saveError).toBeNull();
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  it("is written over with the window's version, under the same name, when the user keeps it", async () => {
    await refusedEdit();
    fireEvent.click(screen.getByText("Keep mine"));
    await waitUntil(() => expect(store.file.saveError).toBeNull());
    expect(JSON.parse(host.files.get(path)!).map((one: { text: string }) => one.text)).toEqual([
      "Milk and eggs",
    ]);
    // Only the writing message says to overwrite.
    expect(saveCalls().map((args) => [args.write, args.overwrite])).toEqual([
      [false, undefined],
      [true, undefined],
      [true, true],
    ]);
    expect(screen.queryByRole("alertdialog")).toBeNull();
    // From then on it saves as before.
    store.transactions.transaction(
      () => store.pool.getItemById(testId("a"))!.updateText("Bread"),
      commandMap.ExitEditWithKeyboard,
    );
    await waitUntil(() => expect(JSON.parse(host.files.get(path)!)[0].text).toBe("Bread"));
  });
});
