import { Icon } from "./Icon";
import type { IconName } from "./icon-names";
import "./columns.css";

export interface IconButtonProps {
  label?: string;
  icon?: IconName;
  onClick: () => void;
}

/** A button with an icon and a label, as in the column headers. */
export function IconButton({ label, icon, onClick }: IconButtonProps) {
  return (
    <button type="button" className="icon-button" onClick={() => onClick()}>
      {icon !== undefined && <Icon name={icon} fixedWidth className="icon-button-icon" />}
      {label !== undefined && <span>{label}</span>}
    </button>
  );
}
