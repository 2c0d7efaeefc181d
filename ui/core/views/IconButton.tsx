import { Icon } from "./Icon";
import type { IconName } from "./icon-names";
import "./columns.css";

export interface IconButtonProps {
  label?: string;
  icon?: IconName;
  /** What the button does, for a button without a label. */
  title?: string;
  onClick: () => void;
}

/** A button with an icon and a label, as in the column headers. */
export function IconButton({ label, icon, title, onClick }: IconButtonProps) {
  return (
    <button type="button" className="icon-button" title={title} aria-label={title} onClick={() => onClick()}>
      {icon !== undefined && <Icon name={icon} fixedWidth className="icon-button-icon" />}
      {label !== undefined && <span>{label}</span>}
    </button>
  );
}
