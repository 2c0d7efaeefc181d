// jsdom lays nothing out and has no size observer; this stand-in lets a test report sizes.

export class FakeResizeObserver implements ResizeObserver {
  static readonly instances = new Set<FakeResizeObserver>();
  readonly targets = new Set<Element>();
  private readonly callback: ResizeObserverCallback;

  constructor(callback: ResizeObserverCallback) {
    this.callback = callback;
    FakeResizeObserver.instances.add(this);
  }

  observe(target: Element): void {
    this.targets.add(target);
  }

  unobserve(target: Element): void {
    this.targets.delete(target);
  }

  disconnect(): void {
    this.targets.clear();
    FakeResizeObserver.instances.delete(this);
  }

  /** Tells every observer watching `target` that its content box is now this size. */
  static report(target: Element, width: number, height: number): void {
    const size = [{ inlineSize: width, blockSize: height }];
    const entry = {
      target,
      contentRect: { x: 0, y: 0, top: 0, left: 0, width, height, right: width, bottom: height },
      borderBoxSize: size,
      contentBoxSize: size,
      devicePixelContentBoxSize: size,
    } as unknown as ResizeObserverEntry;
    for (const observer of [...FakeResizeObserver.instances])
      if (observer.targets.has(target)) observer.callback([entry], observer);
  }

  /** How many observers watch `target`. */
  static watching(target: Element): number {
    return [...FakeResizeObserver.instances].filter((observer) => observer.targets.has(target)).length;
  }
}
