import { _getGlobalState, createAtom, type IAtom } from "mobx";

// Signals made only when a derivation reads them: the many items and index keys of a large
// document cost nothing until a view or computed value depends on them.

/** The part of MobX's global state that says whether a read is tracked and a write allowed. */
interface TrackingState {
  readonly trackingDerivation: unknown;
  readonly allowStateReads: boolean;
  readonly allowStateChanges: boolean;
  readonly observableRequiresReaction: boolean;
  readonly enforceActions: boolean | "always";
}

const mobxState = _getGlobalState() as TrackingState;

/**
 * Whether reading an observable now would be noted by MobX: inside a derivation, or (in
 * development) where a read outside a reactive context is to be warned about.
 */
export function readIsObserved(): boolean {
  return (
    mobxState.trackingDerivation !== null ||
    (import.meta.env.DEV && !mobxState.allowStateReads && mobxState.observableRequiresReaction)
  );
}

/**
 * In development, warns as MobX does for its own observables when state is written where the
 * project's strict mode does not allow it: outside an action, or inside a derivation.
 */
export function checkWriteAllowed(atom: IAtom | undefined, name: string): void {
  if (!import.meta.env.DEV || mobxState.allowStateChanges) return;
  const observed = atom !== undefined && atom.observers_ !== null && atom.observers_.size > 0;
  if (!observed && mobxState.enforceActions !== "always") return;
  console.warn(
    "[MobX] " +
      (mobxState.enforceActions
        ? "Since strict-mode is enabled, changing (observed) observable values without using an action is not allowed. Tried to modify: "
        : "Side effects like changing state are not allowed at this point. Are you trying to modify state from, for example, a computed value or the render function of a React component? You can wrap side effects in 'runInAction' (or decorate functions with 'action') if needed. Tried to modify: ") +
      name,
  );
}

/**
 * One change signal per key (an id, a parent id) for the pool's indexes, so that a derived
 * value that looks up one key is recomputed only when that key's entries change. Signals
 * exist only while something observes them.
 */
export class KeyedAtoms {
  private readonly atoms = new Map<string, IAtom>();
  /**
   * Signals read by a derivation that MobX does not yet count as observed (a computed value
   * read inside an action with no reaction behind it). They stay, since that computed keeps
   * them and a reaction may take it over; one no derivation holds once the action is over
   * would never be told it is unobserved, so it is let go of then.
   */
  private readonly unconfirmed = new Set<string>();
  private sweepScheduled = false;

  constructor(private readonly name: string) {}

  /** Marks `key` as read by the running derivation, if any. */
  reportObserved(key: string): void {
    if (!readIsObserved()) return;
    let atom = this.atoms.get(key);
    const created = atom === undefined;
    if (atom === undefined) {
      // Named for debugging only: a name per key costs memory at every observed key.
      const name = import.meta.env.DEV ? `${this.name}[${key}]` : this.name;
      const fresh = createAtom(name, undefined, () => {
        if (this.atoms.get(key) === fresh) this.atoms.delete(key);
      });
      this.atoms.set(key, fresh);
      atom = fresh;
    }
    if (atom.reportObserved() || !created) return;
    // Read outside any derivation (only to be warned about): nobody will be told, keep nothing.
    if (mobxState.trackingDerivation === null) this.atoms.delete(key);
    else this.keepUnconfirmed(key);
  }

  reportChanged(key: string): void {
    this.atoms.get(key)?.reportChanged();
  }

  /** Tells each observed key for which `changed` holds: one pass over the few keys observed. */
  reportChangedWhere(changed: (key: string) => boolean): void {
    for (const [key, atom] of [...this.atoms]) if (changed(key)) atom.reportChanged();
  }

  private keepUnconfirmed(key: string): void {
    this.unconfirmed.add(key);
    if (this.sweepScheduled) return;
    this.sweepScheduled = true;
    // A microtask runs after the action that read the signal, and its batch, are over.
    queueMicrotask(() => this.sweepUnconfirmed());
  }

  private sweepUnconfirmed(): void {
    this.sweepScheduled = false;
    for (const key of this.unconfirmed) {
      const atom = this.atoms.get(key);
      // Observed now: MobX tells it when that ends.
      if (atom?.isBeingObserved) this.unconfirmed.delete(key);
      else if (atom === undefined || atom.observers_ === null || atom.observers_.size === 0) {
        this.unconfirmed.delete(key);
        this.atoms.delete(key);
      }
    }
    // Still held by a computed value nobody observes: looked at again after the next read.
  }
}
