import type { PrintOption } from "./print-store";
import { StyledSelect } from "../core/views/StyledSelect";
import { PRINT_OPTIONS } from "./print-items";

export interface PrintOptionSelectProps {
  value: PrintOption;
  onChange: (option: PrintOption) => void;
  id?: string;
}

/** The print modes, each with its two lines of description. */
export function PrintOptionSelect({ value, onChange, id }: PrintOptionSelectProps) {
  return (
    <StyledSelect
      id={id}
      items={PRINT_OPTIONS}
      value={value}
      onChange={(chosen) => onChange(chosen as PrintOption)}
    />
  );
}
