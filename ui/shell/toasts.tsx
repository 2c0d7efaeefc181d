// The toast provider: the toasts the views add, with their time-outs, and the viewport that the
// view drawing them places them in.
import { action, computed, makeObservable, observableRef } from "mobx";
import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";

export type ToastKind = "info" | "success" | "warning" | "error" | "loading";

export interface ToastOptions {
  readonly title: string;
  readonly description?: string;
  readonly kind?: ToastKind;
  /** Milliseconds until it closes by itself; 0 keeps it until it is closed. The provider's by default. */
  readonly duration?: number;
  readonly actionText?: string;
  readonly action?: () => void;
}

export interface Toast extends ToastOptions {
  readonly id: number;
}

type PauseReason = "hover" | "focus" | "window";

interface Countdown {
  /** Time left; Infinity for a toast that never closes by itself. */
  remaining: number;
  startedAt: number | null;
  timer: ReturnType<typeof setTimeout> | null;
}

/**
 * The toasts and their time-outs. Only the shown toasts count down, and none while the pointer is
 * over them, while they hold the focus, or while the window does not have the focus.
 */
export class Toaster {
  /** Oldest first. */
  toasts: readonly Toast[] = [];
  private nextId = 1;
  private readonly pauses = new Set<PauseReason>();
  private readonly countdowns = new Map<number, Countdown>();

  constructor(
    readonly duration: number,
    readonly visibleToasts: number,
  ) {
    makeObservable(this, { toasts: observableRef, shown: computed, add: action, close: action });
  }

  /** Newest first, at most `visibleToasts`; the older ones wait until others close. */
  get shown(): readonly Toast[] {
    return this.toasts.slice(-this.visibleToasts).reverse();
  }

  add(options: ToastOptions): number {
    const id = this.nextId++;
    const duration = options.duration ?? this.duration;
    const lasts = options.kind === "loading" || duration === 0;
    this.countdowns.set(id, { remaining: lasts ? Infinity : duration, startedAt: null, timer: null });
    this.toasts = [...this.toasts, { ...options, id }];
    this.updateCountdowns();
    return id;
  }

  close(id: number): void {
    const countdown = this.countdowns.get(id);
    if (!countdown) return;
    if (countdown.timer !== null) clearTimeout(countdown.timer);
    this.countdowns.delete(id);
    this.toasts = this.toasts.filter((toast) => toast.id !== id);
    this.updateCountdowns();
  }

  pause(reason: PauseReason, paused: boolean): void {
    if (paused) this.pauses.add(reason);
    else this.pauses.delete(reason);
    this.updateCountdowns();
  }

  /** Ends every countdown; for when the provider goes away. */
  dispose(): void {
    for (const countdown of this.countdowns.values())
      if (countdown.timer !== null) clearTimeout(countdown.timer);
    this.countdowns.clear();
  }

  private updateCountdowns(): void {
    const running = new Set(this.pauses.size === 0 ? this.shown.map((toast) => toast.id) : []);
    const now = Date.now();
    for (const [id, countdown] of this.countdowns) {
      if (countdown.remaining === Infinity) continue;
      if (running.has(id) && countdown.timer === null) {
        countdown.startedAt = now;
        countdown.timer = setTimeout(() => this.close(id), countdown.remaining);
      } else if (!running.has(id) && countdown.timer !== null) {
        clearTimeout(countdown.timer);
        countdown.timer = null;
        countdown.remaining -= now - (countdown.startedAt ?? now);
      }
    }
  }
}

const ToasterContext = createContext<Toaster | null>(null);

/** Holds the toasts of the views below it. */
export function ToastProvider({
  duration,
  visibleToasts,
  children,
}: {
  duration: number;
  visibleToasts: number;
  children?: ReactNode;
}) {
  const [toaster] = useState(() => new Toaster(duration, visibleToasts));
  useEffect(() => {
    const onFocus = () => toaster.pause("window", false);
    const onBlur = () => toaster.pause("window", true);
    toaster.pause("window", !document.hasFocus());
    window.addEventListener("focus", onFocus);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("focus", onFocus);
      window.removeEventListener("blur", onBlur);
      toaster.dispose();
    };
  }, [toaster]);
  return <ToasterContext.Provider value={toaster}>{children}</ToasterContext.Provider>;
}

export function useToaster(): Toaster {
  const toaster = useContext(ToasterContext);
  if (!toaster) throw new Error("useToaster must be used within a ToastProvider");
  return toaster;
}

/**
 * Where the toasts are drawn: fixed to the window's top right corner, above everything and outside
 * the root element. The time-outs pause while the pointer is over it or the focus is in it.
 */
export function ToastViewport({ children }: { children?: ReactNode }) {
  const toaster = useToaster();
  return createPortal(
    <section
      className="toast-viewport"
      aria-label="Notifications"
      onMouseEnter={() => toaster.pause("hover", true)}
      onMouseLeave={() => toaster.pause("hover", false)}
      onFocus={() => toaster.pause("focus", true)}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) toaster.pause("focus", false);
      }}
    >
      {children}
    </section>,
    document.body,
  );
}
