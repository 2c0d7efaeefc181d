// The one way from a key press to what it runs: candidates (bound trigger rows, or plain hotkey
// registrations) are tested against the press and the interaction context, and the answer is the
// candidates that fire or, when none does, the reason in words.

import type { InteractionContext } from "../state/interaction-state";
import type { KeyboardTrigger } from "../commands/trigger-table";
import { keyAliases, matchHotkey, parseHotkey, type KeyPress, type ParsedHotkey } from "./hotkeys";

/** Where the key went down. */
export interface KeySituation {
  readonly context: InteractionContext;
  /** The focus is in editable content or a text field. */
  readonly inEditableContent: boolean;
}

export interface KeyCandidate {
  readonly hotkey: ParsedHotkey;
  /** The trigger row the candidate runs; none for a plain hotkey registration. */
  readonly row?: KeyboardTrigger;
  /** Fires also while the focus is in editable content. */
  readonly whileEditing: boolean;
  /** Fires only while the interaction context is its row's own. */
  readonly onlyInRowContext: boolean;
  /** Matches its key whatever modifiers are held (the editor's Escape and arrows). */
  readonly anyModifiers?: boolean;
}

const withoutModifiers = (press: KeyPress): KeyPress => ({
  key: press.key,
  code: press.code,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  metaKey: false,
});

export type KeyResolution<C extends KeyCandidate> =
  | { readonly kind: "found"; readonly found: readonly C[] }
  | {
      readonly kind: "nothing";
      readonly reason: string;
      /** No candidate has the press's keys. */
      readonly unbound: boolean;
      /** Candidates of the press held back only by the interaction context: the key is still theirs. */
      readonly outOfContext: readonly C[];
    };

/** The press as a hotkey string, for messages: "ctrl+shift+KeyZ (Z)". */
export function describePress(press: KeyPress): string {
  const modifiers = [
    press.ctrlKey ? "ctrl+" : "",
    press.shiftKey ? "shift+" : "",
    press.altKey ? "alt+" : "",
    press.metaKey ? "meta+" : "",
  ].join("");
  return `${modifiers}${press.code} (${JSON.stringify(press.key)})`;
}

function candidateName(candidate: KeyCandidate): string {
  return candidate.row?.name ?? candidate.hotkey.originalKey;
}

/** Why a candidate whose keys match does not fire, or null when it fires. */
function heldBack(
  candidate: KeyCandidate,
  situation: KeySituation,
): { reason: string; byContext: boolean } | null {
  if (situation.inEditableContent && !candidate.whileEditing)
    return {
      reason: `${candidateName(candidate)} does not fire while the focus is in editable content`,
      byContext: false,
    };
  if (candidate.onlyInRowContext && candidate.row && candidate.row.context !== situation.context)
    return {
      reason: `${candidateName(candidate)} fires only in the context "${candidate.row.context}", not in "${situation.context}"`,
      byContext: true,
    };
  return null;
}

/** Every candidate the press fires, in the given order, or why none fires. */
export function resolveKeyPress<C extends KeyCandidate>(
  press: KeyPress,
  situation: KeySituation,
  candidates: Iterable<C>,
): KeyResolution<C> {
  const found: C[] = [];
  const outOfContext: C[] = [];
  const reasons: string[] = [];
  for (const candidate of candidates) {
    if (!matchHotkey(candidate.anyModifiers ? withoutModifiers(press) : press, candidate.hotkey)) continue;
    const held = heldBack(candidate, situation);
    if (held === null) found.push(candidate);
    else {
      reasons.push(held.reason);
      if (held.byContext) outOfContext.push(candidate);
    }
  }
  if (found.length > 0) return { kind: "found", found };
  const reason = reasons.length === 0 ? `no bound key is ${describePress(press)}` : reasons.join("; ");
  return { kind: "nothing", reason, unbound: reasons.length === 0, outOfContext };
}

const knownTokens: ReadonlySet<string> = new Set(keyAliases.keys());

/**
 * Parses a bound row's hotkey string and checks every token: a modifier, a named key of the alias
 * table, a Latin letter or a digit. Anything else, a typo for instance, is an error naming the row,
 * so that it fails at start and in the tests instead of binding nothing.
 */
export function checkedHotkey(keys: string, rowName: string): ParsedHotkey {
  const tokens = keys.toLowerCase().split("+");
  for (const raw of tokens) {
    const token = raw.trim();
    if (!knownTokens.has(token) && !/^[a-z0-9]$/.test(token))
      throw new Error(`The keys "${keys}" of the trigger row ${rowName} name the unknown key "${token}"`);
  }
  const hotkey = parseHotkey(keys);
  if (hotkey.key === "") throw new Error(`The keys "${keys}" of the trigger row ${rowName} name no key`);
  return hotkey;
}

function sameHotkey(a: ParsedHotkey, b: ParsedHotkey): boolean {
  return a.key === b.key && a.modifiers.join("+") === b.modifiers.join("+");
}

/**
 * Checks that no press can find two candidates of one table: equal keys are allowed only for rows
 * held to different contexts.
 */
export function checkDistinctKeys(candidates: readonly KeyCandidate[]): void {
  candidates.forEach((a, index) => {
    for (const b of candidates.slice(index + 1)) {
      if (!sameHotkey(a.hotkey, b.hotkey)) continue;
      const apart = a.onlyInRowContext && b.onlyInRowContext && a.row?.context !== b.row?.context;
      if (!apart)
        throw new Error(
          `The trigger rows ${candidateName(a)} and ${candidateName(b)} share the keys "${a.hotkey.originalKey}"`,
        );
    }
  });
}
