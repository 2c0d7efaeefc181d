// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { observer } from "mobx-react-lite";
import { Toaster, ToastProvider, ToastViewport, useToaster, type ToastOptions } from "./toasts";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const titles = (toaster: Toaster) => toaster.shown.map((toast) => toast.title);

describe("the toasts", () => {
  it.each([
    ["the provider's time", {}, 5000],
    ["its own time", { duration: 1200 }, 1200],
  ])("close by themselves after %s", (_, options: Partial<ToastOptions>, lifetime) => {
    const toaster = new Toaster(5000, 3);
    toaster.add({ title: "saved", ...options });
    vi.advanceTimersByTime(lifetime - 1);
    expect(titles(toaster)).toEqual(["saved"]);
    vi.advanceTimersByTime(1);
    expect(titles(toaster)).toEqual([]);
  });

  it.each([
    ["a time of 0", { duration: 0 }],
    ["a loading toast", { kind: "loading" as const }],
  ])("stay until closed: %s", (_, options) => {
    const toaster = new Toaster(5000, 3);
    const id = toaster.add({ title: "update", ...options });
    vi.advanceTimersByTime(3_600_000);
    expect(titles(toaster)).toEqual(["update"]);
    toaster.close(id);
    expect(titles(toaster)).toEqual([]);
  });

  it("show at most three, newest first; a fourth hides the oldest, whose time waits until it returns", () => {
    const toaster = new Toaster(5000, 3);
    toaster.add({ title: "1" });
    vi.advanceTimersByTime(1000);
    const second = toaster.add({ title: "2", duration: 0 });
    toaster.add({ title: "3", duration: 0 });
    toaster.add({ title: "4", duration: 0 });
    expect(titles(toaster)).toEqual(["4", "3", "2"]);
    vi.advanceTimersByTime(60_000);
    toaster.close(second);
    expect(titles(toaster)).toEqual(["4", "3", "1"]);
    vi.advanceTimersByTime(3999);
    expect(titles(toaster)).toEqual(["4", "3", "1"]);
    vi.advanceTimersByTime(1);
    expect(titles(toaster)).toEqual(["4", "3"]);
  });

  it("pause while the window lacks the focus and while the pointer or the focus is on them", () => {
    let toaster: Toaster | undefined;
    const Probe = observer(function Probe() {
      toaster = useToaster();
      return (
        <ToastViewport>
          {toaster.shown.map((toast) => (
            <button key={toast.id}>{toast.title}</button>
          ))}
        </ToastViewport>
      );
    });
    render(
      <ToastProvider duration={5000} visibleToasts={3}>
        <Probe />
      </ToastProvider>,
    );
    act(() => window.dispatchEvent(new Event("focus")));
    act(() => void toaster!.add({ title: "update" }));
    const viewport = document.querySelector(".toast-viewport")!;
    const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));
    wait(1000);
    act(() => window.dispatchEvent(new Event("blur")));
    wait(10_000);
    act(() => window.dispatchEvent(new Event("focus")));
    wait(1000);
    fireEvent.mouseEnter(viewport);
    wait(10_000);
    fireEvent.mouseLeave(viewport);
    wait(1000);
    act(() => screen.getByText("update").focus());
    wait(10_000);
    act(() => screen.getByText("update").blur());
    wait(1999);
    expect(screen.getByText("update")).toBeDefined();
    wait(1);
    expect(screen.queryByText("update")).toBeNull();
  });
});
