// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { runInAction } from "mobx";
import type { ReactNode } from "react";
import { ChangeTextCommand } from "../core/commands/editing";
import { StoreProvider } from "../core/commands/store-context";
import { commandMap } from "../core/commands/trigger-table";
import { registerPendingTextCommit } from "../core/input/pending-text";
import { addItems, createStore, documentPath, settle, testId } from "../core/testing/store";
import { setHostTransport } from "../host/bridge";
import { useCloseWhenSaved } from "./close-window";
import { FakeHost } from "./testing/fake-host";

const item = testId("a");

afterEach(() => {
  cleanup();
  setHostTransport(undefined);
  vi.restoreAllMocks();
});

describe("the host's requests to the page as the program ends", { timeout: 10000 }, () => {
  it.each([
    ["close-requested", "plugin:window|destroy", "page_handed_in"],
    ["hand-in-requested", "page_handed_in", "plugin:window|destroy"],
  ])(
    "%s: the typed text is handed in and saved, then the page answers %s and not %s",
    async (event, answer, other) => {
      const host = new FakeHost();
      vi.spyOn(console, "log").mockImplementation(() => {});
      vi.spyOn(console, "info").mockImplementation(() => {});
      const store = createStore();
      addItems(store, { id: item, text: "milk" });
      await settle();
      runInAction(() => store.ui.setEditingItemId(item));
      onTestFinished(
        registerPendingTextCommit(item, () =>
          store.commands.executeCommand(
            new ChangeTextCommand(commandMap.ChangeTextWithKeyboard, {
              itemId: item,
              value: "milk and eggs",
            }),
          ),
        ),
      );
      const wrapper = ({ children }: { children: ReactNode }) => (
        <StoreProvider store={store}>{children}</StoreProvider>
      );
      renderHook(() => useCloseWhenSaved(), { wrapper });
      await act(settle);
      host.hold("save_document_changes");
      host.emit(event, null);
      await act(settle);
      expect(host.callsOf(answer)).toHaveLength(0);
      host.release("save_document_changes");
      await vi.waitFor(() => expect(host.callsOf(answer)).toHaveLength(1));
      expect(JSON.parse(host.files.get(documentPath)!)[0].text).toBe("milk and eggs");
      expect(host.callsOf(other)).toHaveLength(0);
    },
  );
});
