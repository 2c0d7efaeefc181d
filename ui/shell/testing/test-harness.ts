import type { RootStore } from "../root-store";
import { commandMap } from "../../core/commands/trigger-table";
import { CloseCurrentFileCommand, NewFileCommand, OpenFileCommand } from "../../documents/file-commands";

/** What the whole-program tests reach of the page. */
export interface TestHarnessApi {
  readonly store: RootStore;
  readonly commandMap: typeof commandMap;
  readonly NewFileCommand: typeof NewFileCommand;
  readonly OpenFileCommand: typeof OpenFileCommand;
  readonly CloseCurrentFileCommand: typeof CloseCurrentFileCommand;
}

declare global {
  interface Window {
    __TAVELIN_TEST_HARNESS__?: (api: TestHarnessApi) => void;
  }
}

/**
 * Whole-program tests install `__TAVELIN_TEST_HARNESS__` over their DevTools connection before
 * the page loads, and take the store and the file commands from it. Only the test build's
 * interface (`test-main.tsx`) calls this; where the function is absent nothing is handed out.
 */
export function offerToTestHarness(store: RootStore): void {
  window.__TAVELIN_TEST_HARNESS__?.({
    store,
    commandMap,
    NewFileCommand,
    OpenFileCommand,
    CloseCurrentFileCommand,
  });
}
