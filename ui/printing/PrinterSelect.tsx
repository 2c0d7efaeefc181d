import { useEffect, useState } from "react";
import { StyledSelect } from "../core/views/StyledSelect";
import { getAllPrinters, type PrinterInfo } from "../host/printing";

export interface PrinterSelectProps {
  value: string;
  onChange: (printer: string) => void;
  /** The dialog's opening the list is shown in: the host is asked once for each. */
  opening: object;
  id?: string;
}

// Each opening's list, as long as the opening is kept: a select mounted again in the same
// opening shows the list it was given, and asks the spooler nothing more.
const listings = new WeakMap<object, Promise<readonly PrinterInfo[]>>();

function printersOf(opening: object): Promise<readonly PrinterInfo[]> {
  let listing = listings.get(opening);
  if (listing === undefined) {
    listing = getAllPrinters();
    listings.set(opening, listing);
  }
  return listing;
}

/**
 * The system's printers by name, asked of the host once per opening of the dialog. The value is
 * shown as it is, also when it is empty or names a printer that is gone; the default printer is
 * not chosen for the user.
 */
export function PrinterSelect({ value, onChange, opening, id }: PrinterSelectProps) {
  const [printers, setPrinters] = useState<readonly PrinterInfo[]>([]);
  useEffect(() => {
    let mounted = true;
    printersOf(opening).then(
      (list) => mounted && setPrinters(list),
      (error: unknown) => console.error("Could not list the printers:", error),
    );
    return () => {
      mounted = false;
    };
  }, [opening]);
  return (
    <StyledSelect
      id={id}
      items={printers.map((printer) => ({ value: printer.name, label: printer.name }))}
      value={value}
      onChange={onChange}
    />
  );
}
