import { createAtom, type IAtom } from "mobx";

/**
 * One change signal per key (an id, a parent id) for the pool's indexes, so that a derived
 * value that looks up one key is recomputed only when that key's entries change. Signals
 * exist only while something observes them.
 */
export class KeyedAtoms {
  private readonly atoms = new Map<string, IAtom>();

  constructor(private readonly name: string) {}

  /** Marks `key` as read by the running derivation, if any. */
  reportObserved(key: string): void {
    let atom = this.atoms.get(key);
    const created = atom === undefined;
    if (atom === undefined) {
      const fresh = createAtom(`${this.name}[${key}]`, undefined, () => {
        if (this.atoms.get(key) === fresh) this.atoms.delete(key);
      });
      this.atoms.set(key, fresh);
      atom = fresh;
    }
    // Read outside any derivation: nobody will ever be told, so keep nothing.
    if (!atom.reportObserved() && created) this.atoms.delete(key);
  }

  reportChanged(key: string): void {
    this.atoms.get(key)?.reportChanged();
  }
}
