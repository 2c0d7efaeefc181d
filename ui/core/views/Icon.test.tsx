// @vitest-environment jsdom
import { fireEvent, render } from "@testing-library/react";
import { Icon, type IconProps } from "./Icon";

function classesOf(props: IconProps): string {
  const { container } = render(<Icon {...props} />);
  return container.querySelector("i")!.className;
}

describe("Icon", () => {
  it.each<[string, Partial<IconProps>, string]>([
    ["the light style by default", {}, "fa-light fa-plus"],
    ["sharp light", { library: "sharp-light" }, "fasl fa-plus"],
    ["solid", { library: "solid" }, "fas fa-plus"],
    ["regular", { library: "regular" }, "far fa-plus"],
    ["brand", { library: "brand" }, "fab fa-plus"],
    ["an unlisted style as solid", { library: "duotone" }, "fas fa-plus"],
    ["a name of the object prototype as solid", { library: "constructor" }, "fas fa-plus"],
    ["fixed width after the glyph", { fixedWidth: true }, "fa-light fa-plus fa-fw"],
    ["a rotation", { rotate: 90 }, "fa-light fa-plus fa-rotate-90"],
    [
      "every modifier in order, extra classes last",
      { library: "regular", fixedWidth: true, rotate: 180, className: "a b" },
      "far fa-plus fa-fw fa-rotate-180 a b",
    ],
    ["no empty extra class", { className: "" }, "fa-light fa-plus"],
  ])("draws %s", (_case, props, expected) => {
    expect(classesOf({ name: "plus", ...props })).toBe(expected);
  });

  it("passes on its style and any other attribute", () => {
    const onClick = vi.fn();
    const { container } = render(
      <Icon name="copy" style={{ fontSize: "2rem" }} title="Copy" onClick={onClick} />,
    );
    const icon = container.querySelector("i")!;
    expect(icon.style.fontSize).toBe("2rem");
    expect(icon.title).toBe("Copy");
    fireEvent.click(icon);
    expect(onClick).toHaveBeenCalledTimes(1);
  });
});
