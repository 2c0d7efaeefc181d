// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { deferredView } from "./deferred-view";

type Props = { name: string };
const Greeting = ({ name }: Props) => <span>{`Hello ${name}`}</span>;

/** A chunk that arrives when the test says so. */
function chunk() {
  let arrive!: () => void;
  let fail!: (error: unknown) => void;
  const loaded = new Promise<typeof Greeting>((resolve, reject) => {
    arrive = () => resolve(Greeting);
    fail = reject;
  });
  return { loaded, arrive, fail };
}

afterEach(cleanup);

describe("a deferred view", () => {
  it("asked for before its chunk arrives, shows once it arrives, fetched once for every drawing", async () => {
    const { loaded, arrive } = chunk();
    const load = vi.fn(() => loaded);
    const { View } = deferredView("greeting", load);
    const { container } = render(
      <>
        <View name="Ann" />
        <View name="Bob" />
      </>,
    );
    expect(container.textContent).toBe("");
    arrive();
    expect(await screen.findByText("Hello Ann")).toBeTruthy();
    expect(screen.getByText("Hello Bob")).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("fetched ahead, is drawn in its first render, and a later drawing fetches nothing", async () => {
    const load = vi.fn(() => Promise.resolve(Greeting));
    const greeting = deferredView("greeting", load);
    await Promise.all([greeting.load(), greeting.load()]);
    render(<greeting.View name="Ann" />);
    // No wait: the frame that opens the view shows it.
    expect(screen.getByText("Hello Ann")).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

  const failures: [string, () => Promise<typeof Greeting>][] = [
    [
      "a fetch that fails",
      () => Promise.reject(new TypeError("Failed to fetch dynamically imported module: a.js")),
    ],
    [
      "a loader that throws",
      () => {
        throw new TypeError("Failed to fetch dynamically imported module: a.js");
      },
    ],
  ];
  it.each(failures)(
    "says in words that it cannot load after %s, and tries again when drawn again",
    async (_, fails) => {
      const logged = vi.spyOn(console, "error").mockImplementation(() => {});
      const load = vi.fn(fails);
      const { View } = deferredView("print dialog", load);
      const first = render(<View name="Ann" />);
      const failure = await screen.findByRole("alert");
      expect(failure.textContent).toBe(
        "The print dialog could not be loaded: Failed to fetch dynamically imported module: a.js",
      );
      expect(logged).toHaveBeenCalledTimes(1);
      first.unmount();

      const { loaded, arrive } = chunk();
      load.mockImplementation(() => loaded);
      render(<View name="Ann" />);
      expect(screen.queryByRole("alert")).toBeNull();
      arrive();
      expect(await screen.findByText("Hello Ann")).toBeTruthy();
      expect(load).toHaveBeenCalledTimes(2);
      logged.mockRestore();
    },
  );
});
