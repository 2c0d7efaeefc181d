// A host for the shell's tests: answers by command name and records every call in order.
import { version as packageVersion } from "../../../package.json";
import { setHostTransport } from "../../host/bridge";
import { fetchKeptText } from "../../documents/testing/fake-host";

export type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

export const appAnswers: Answers = {
  "plugin:app|version": () => packageVersion,
  "plugin:app|name": () => "Tavelin",
  "plugin:store|load": () => 1,
  "plugin:store|get": () => ({ exists: false }),
  "plugin:store|set": () => null,
  show_window: () => null,
  get_startup_file: () => null,
  take_recovery_files: () => [],
  take_page_restart_notice: () => null,
  check_for_update: () => ({ version: "", date: null, body: null, available: false, installable: false }),
};

/** Installs the host; an answer that throws or returns a rejected promise rejects the call. */
export function installFakeHost(answers: Answers = appAnswers, platform = "linux") {
  const calls: string[] = [];
  setHostTransport({
    platform,
    listen: async () => () => {},
    fetchText: fetchKeptText,
    invoke: async (name, args = {}) => {
      calls.push(name);
      const answer = answers[name];
      if (!answer) throw `Command ${name} not found`;
      return answer(args);
    },
  });
  return calls;
}
