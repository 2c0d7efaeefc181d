export interface ItemTextProps {
  itemId: string;
  text: string;
}

/** An item's text in its row, where the item editor stands once it replaces this view. */
export function ItemText({ text }: ItemTextProps) {
  return <div className="editor">{text}</div>;
}
