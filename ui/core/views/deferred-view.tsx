// A view that no start shows is a chunk of its own: the engine compiles the page's first script
// whole before the first render, and that time follows the script's size. The chunk loads the first
// time the view is drawn, or ahead, once the page is idle, so that an opening seldom waits for it.
import { useEffect, useSyncExternalStore, type ComponentType, type ReactNode } from "react";
import "./deferred-view.css";

type Loading<P> =
  | { readonly status: "waiting" }
  | { readonly status: "loaded"; readonly component: ComponentType<P> }
  | { readonly status: "failed"; readonly error: unknown };

export interface DeferredView<P> {
  /** Loads the view's chunk unless it is there or on its way; resolves once it came or failed. */
  load(): Promise<void>;
  /**
   * The view: drawn at once when its chunk is there; else nothing until it arrives, and a chunk
   * that cannot load says so in words (drawn again, it tries once more).
   */
  readonly View: (props: P) => ReactNode;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** `what` names the view in the failure's words: "The `what` could not be loaded: …". */
export function deferredView<P extends object>(
  what: string,
  loadComponent: () => Promise<ComponentType<P>>,
): DeferredView<P> {
  let state: Loading<P> = { status: "waiting" };
  let loading: Promise<void> | null = null;
  const listeners = new Set<() => void>();
  const become = (next: Loading<P>) => {
    state = next;
    for (const listener of listeners) listener();
  };

  const load = (): Promise<void> => {
    if (state.status === "loaded") return Promise.resolve();
    if (loading !== null) return loading;
    if (state.status === "failed") become({ status: "waiting" });
    loading = new Promise<ComponentType<P>>((resolve) => resolve(loadComponent())).then(
      (component) => {
        loading = null;
        become({ status: "loaded", component });
      },
      (error: unknown) => {
        loading = null;
        console.error(`The ${what} could not be loaded:`, error);
        become({ status: "failed", error });
      },
    );
    return loading;
  };

  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  };
  const current = () => state;

  function View(props: P): ReactNode {
    const shown = useSyncExternalStore(subscribe, current);
    useEffect(() => {
      void load();
    }, []);
    if (shown.status === "loaded") return <shown.component {...props} />;
    if (shown.status === "failed")
      return (
        <p className="deferred-view-failure" role="alert">
          {`The ${what} could not be loaded: ${errorText(shown.error)}`}
        </p>
      );
    return null;
  }

  return { load, View };
}
