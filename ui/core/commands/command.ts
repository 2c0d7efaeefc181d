import type { CoreStore } from "./core-store";
import type { Trigger } from "./trigger-table";
import type { EditingTrigger } from "./ui-events";

/** What a command works on; which keys it reads depends on the command. */
export interface CommandParams {
  readonly itemId?: string;
  readonly afterItemId?: string;
  readonly parentId?: string;
  readonly columnId?: string;
  readonly value?: string | boolean;
  readonly caretPosition?: number;
  readonly path?: string;
  readonly trigger?: EditingTrigger;
}

/**
 * The base of every action on the document, the selection, the editing state or the
 * dialogs. Built for one action with the trigger row that caused it, run once through the
 * executor. A command may be asked whether it applies (`canExecute`) without acting.
 */
export abstract class Command<P extends CommandParams = CommandParams> {
  readonly params: P | undefined;
  readonly trigger: Trigger;
  /** Run inside a transaction; false for commands that change no item or run their own. */
  readonly inTransaction: boolean = true;
  /**
   * Applies while a document's first rows show and the rest is still being read: it changes
   * nothing of the document (selection), or stands in line behind the reading (open, new).
   */
  readonly whileReading: boolean = false;
  /** `execute` completes later; the executor then neither waits nor lets a failure through. */
  readonly asynchronous: boolean = false;

  constructor(trigger: Trigger, params?: P) {
    this.trigger = trigger;
    this.params = params;
  }

  abstract canExecute(store: CoreStore): boolean;

  /**
   * Fixes what the command works on from the state at the moment it is given, once it applies:
   * a command that needs a transaction may run later, after others changed that state.
   */
  capture(_store: CoreStore): void {}

  /**
   * Whether a command that waited for an open transaction still applies at its turn. One that
   * fixed its data when given answers whether that data is still there (its item not gone); by
   * default it is tested again.
   */
  appliesAtTurn(store: CoreStore): boolean {
    return this.canExecute(store);
  }

  abstract execute(store: CoreStore): void;

  /**
   * Runs right after the command's transaction committed, in the same turn, before any command
   * waiting behind it: what follows the change but belongs to no undo step (editing a new item).
   */
  afterCommit(_store: CoreStore): void {}
}

/** A command whose `execute` waits (for the host, the clipboard, a dialog). */
export abstract class AsyncCommand<P extends CommandParams = CommandParams> extends Command<P> {
  override readonly asynchronous = true;

  abstract override execute(store: CoreStore): Promise<void>;
}

export function isAsyncCommand(command: Command): command is AsyncCommand {
  return command.asynchronous;
}
