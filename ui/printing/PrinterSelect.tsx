import { useEffect, useState } from "react";
import { StyledSelect } from "../core/views/StyledSelect";
import { getAllPrinters, type PrinterInfo } from "../host/printing";

export interface PrinterSelectProps {
  value: string;
  onChange: (printer: string) => void;
  id?: string;
}

/**
 * The system's printers by name, asked of the host once per mounting. The value is shown as it
 * is, also when it is empty or names a printer that is gone; the default printer is not chosen
 * for the user.
 */
export function PrinterSelect({ value, onChange, id }: PrinterSelectProps) {
  const [printers, setPrinters] = useState<readonly PrinterInfo[]>([]);
  useEffect(() => {
    let mounted = true;
    getAllPrinters().then(
      (list) => mounted && setPrinters(list),
      (error: unknown) => console.error("Could not list the printers:", error),
    );
    return () => {
      mounted = false;
    };
  }, []);
  return (
    <StyledSelect
      id={id}
      items={printers.map((printer) => ({ value: printer.name, label: printer.name }))}
      value={value}
      onChange={onChange}
    />
  );
}
