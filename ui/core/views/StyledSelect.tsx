import * as Select from "@radix-ui/react-select";
import { useRef, useState, type FocusEvent, type KeyboardEvent } from "react";
import "./styled-select.css";

export interface StyledSelectItem {
  readonly value: string;
  readonly label: string;
  /** One line, or one line per text. */
  readonly description?: string | readonly string[];
}

export interface StyledSelectProps {
  items: readonly StyledSelectItem[];
  value: string;
  onChange: (value: string) => void;
  /** Lets a `<label htmlFor>` name the select. */
  id?: string;
}

function Chevron() {
  return (
    <svg className="styled-select-chevron" width="8" height="12" viewBox="0 0 8 12" aria-hidden="true">
      <path
        d="M0.5 4.5L4 1.5L7.5 4.5M0.5 7.5L4 10.5L7.5 7.5"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.5"
      />
    </svg>
  );
}

function CheckMark() {
  return (
    <svg width="12" height="12" viewBox="0 0 12 12" aria-hidden="true">
      <path d="M2 6.5L5 9.5L10 3" fill="none" stroke="currentColor" strokeWidth="1.5" />
    </svg>
  );
}

function Description({ text }: { text: string | readonly string[] }) {
  const lines = typeof text === "string" ? [text] : text;
  return (
    <div className="styled-select-description">
      {lines.map((line, index) => (
        <div key={index}>{line}</div>
      ))}
    </div>
  );
}

/**
 * A select of the component kit. The closed button shows the value itself (also one that no
 * entry has), not the entry's label; the open list shows each label with its description.
 * The list lies over the button with the chosen entry in its place; where that does not fit, or
 * with no chosen entry to line up (an empty value, or one that no entry has), it opens below.
 */
export function StyledSelect({ items, value, onChange, id }: StyledSelectProps) {
  const trigger = useRef<HTMLButtonElement>(null);
  const viewport = useRef<HTMLDivElement>(null);
  const [belowButton, setBelowButton] = useState(false);
  // Whether this opening's place was checked: later focus moves come from the user's scrolling.
  const placeChecked = useRef(false);
  const overButton = !belowButton && items.some((item) => item.value === value);

  // The kit keeps a list over the button inside the window by moving it, and then the chosen
  // entry is no longer where the button is (tall entries in a low window): it goes below then.
  // The list takes the focus once it is placed, before it is painted.
  const checkPlace = (event: FocusEvent<HTMLDivElement>) => {
    if (!overButton || placeChecked.current) return;
    placeChecked.current = true;
    const chosen = event.currentTarget.querySelector("[role=option][data-state=checked]");
    if (!chosen || !trigger.current) return;
    const button = trigger.current.getBoundingClientRect();
    const entry = chosen.getBoundingClientRect();
    const middle = (button.top + button.bottom) / 2;
    if (middle < entry.top || middle > entry.bottom) setBelowButton(true);
  };
  // The kit moves the focus a task after an arrow key, so arrows typed ahead of it all step from
  // the same entry, and an Enter typed after them picks an entry short of the user's. The focus
  // moves at once here, and the kit's own handling is skipped.
  const stepFocus = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.key === "ArrowDown" ? 1 : event.key === "ArrowUp" ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const options = Array.from(event.currentTarget.querySelectorAll<HTMLElement>("[role=option]"));
    const current = options.indexOf(event.target as HTMLElement);
    // From the list itself (no entry focused yet) ArrowDown goes to the first and ArrowUp to the last.
    const next = current === -1 ? (step === 1 ? 0 : options.length - 1) : current + step;
    const option = options[next];
    if (!option) return;
    // At either end the list scrolls all the way, so that its scroll button hides.
    const list = viewport.current;
    if (list && next === 0) list.scrollTop = 0;
    else if (list && next === options.length - 1) list.scrollTop = list.scrollHeight;
    else option.scrollIntoView({ block: "nearest" });
    option.focus();
  };
  const openChanged = (open: boolean) => {
    if (open) return;
    placeChecked.current = false;
    setBelowButton(false);
  };

  return (
    <Select.Root value={value} onValueChange={onChange} onOpenChange={openChanged}>
      <Select.Trigger ref={trigger} id={id} className="styled-select-trigger">
        {/* The kit lines the list up with its value node; its children keep the value's own text. */}
        <span className="styled-select-value">
          <Select.Value placeholder=" ">{value + " "}</Select.Value>
        </span>
        <Select.Icon asChild>
          <Chevron />
        </Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        {/* Escape closes the list only, not a dialog the select sits in. */}
        <Select.Content
          className="styled-select-content"
          position={overButton ? "item-aligned" : "popper"}
          sideOffset={8}
          onEscapeKeyDown={(event) => event.stopPropagation()}
          onFocus={checkPlace}
          onKeyDown={stepFocus}
        >
          <Select.ScrollUpButton className="styled-select-scroll" />
          <Select.Viewport ref={viewport}>
            {items.map((item) => (
              <Select.Item key={item.value} value={item.value} className="styled-select-item">
                <span className="styled-select-check">
                  <Select.ItemIndicator>
                    <CheckMark />
                  </Select.ItemIndicator>
                </span>
                <div>
                  <Select.ItemText>{item.label}</Select.ItemText>
                  {item.description !== undefined && <Description text={item.description} />}
                </div>
              </Select.Item>
            ))}
          </Select.Viewport>
          <Select.ScrollDownButton className="styled-select-scroll" />
        </Select.Content>
      </Select.Portal>
    </Select.Root>
  );
}
