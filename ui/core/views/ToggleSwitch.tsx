import * as Switch from "@radix-ui/react-switch";
import "./toggle-switch.css";

export interface ToggleSwitchProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  /** Lets a `<label htmlFor>` name the switch. */
  id?: string;
}

/**
 * An on-off switch, controlled: a click or the keyboard asks for the opposite state through
 * `onChange`, and the switch moves only when `checked` changes.
 */
export function ToggleSwitch({ checked, onChange, id }: ToggleSwitchProps) {
  return (
    <Switch.Root id={id} className="toggle-switch" checked={checked} onCheckedChange={onChange}>
      <Switch.Thumb className="toggle-switch-thumb" />
    </Switch.Root>
  );
}
