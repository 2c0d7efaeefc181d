// @vitest-environment jsdom
import { render, screen } from "@testing-library/react";
import { observer } from "mobx-react-lite";
import { runInAction } from "mobx";
import { act } from "react";
import { rootStore } from "../../shell/root-store";
import { StoreProvider, useStore } from "./store-context";

const ShowCurrentFile = observer(function ShowCurrentFile({ label }: { label: string }) {
  const store = useStore();
  return (
    <p>{label + ": " + (store === rootStore() ? (store.file.currentFile ?? "none") : "another store")}</p>
  );
});

describe("useStore", () => {
  it("gives every view the single store, inside the provider or not, and redraws on its changes", () => {
    // The shell builds the program's store before it renders any view.
    rootStore();
    render(
      <>
        <StoreProvider>
          <ShowCurrentFile label="inside" />
        </StoreProvider>
        <ShowCurrentFile label="outside" />
      </>,
    );
    expect(screen.getByText("inside: none")).toBeDefined();
    expect(screen.getByText("outside: none")).toBeDefined();
    act(() => runInAction(() => (rootStore().file.currentFile = "D:\\a.tvl")));
    expect(screen.getByText("inside: D:\\a.tvl")).toBeDefined();
    expect(screen.getByText("outside: D:\\a.tvl")).toBeDefined();
  });
});
