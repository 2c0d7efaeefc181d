import { runInAction } from "mobx";
import { observer } from "mobx-react-lite";
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ClipboardEvent,
  type KeyboardEvent,
  type MouseEvent,
} from "react";
import { CreateItemCommand } from "../commands/creation";
import {
  ChangeEditCaretDownCommand,
  ChangeEditCaretUpCommand,
  ChangeTextCommand,
  ExitEditCommand,
} from "../commands/editing";
import { commandMap } from "../commands/trigger-table";
import { onUiEvent, type UiEvents } from "../commands/ui-events";
import { editorKeyCandidates } from "../input/keyboard-bindings";
import { resolveKeyPress } from "../input/key-resolver";
import { registerPendingTextCommit } from "../input/pending-text";
import {
  caretOffsetAtPoint,
  caretOffsets,
  type CaretOffsets,
  getCaretColumn,
  isCaretOnFirstLine,
  isCaretOnLastLine,
  placeCaretAtEnd,
  placeCaretAtOffset,
  placeCaretOnLastLine,
  restoreCaret,
  selectionInside,
} from "./editor-caret";
import {
  drawnPart,
  DRAWN_TEXT_MAX_LENGTH,
  leadingPart,
  normalizeText,
  PASTE_MAX_LENGTH,
  pastedLine,
} from "./editor-text";
import { useTextTooltip } from "./text-tooltip";
import { useStore } from "../commands/store-context";
import { useComputed } from "./use-computed";
import "./item-editor.css";

export interface ItemEditorProps {
  /** The row's item. */
  itemId: string;
  /** The item's stored text; missing counts as empty. */
  text: string | undefined;
}

/**
 * An item's text, edited in place. Typing stays in the element; the text reaches the item once,
 * when the editing of this row ends or the element loses the focus, as one `ChangeTextCommand`.
 */
export const ItemEditor = observer(function ItemEditor({ itemId, text }: ItemEditorProps) {
  const store = useStore();
  const editorKeys = editorKeyCandidates(store.host.platform);
  const element = useRef<HTMLDivElement>(null);
  // Set until a "startEditing" for this row arrives (or the focus comes back to it while it is
  // still the edited row), and again by every commit: keys and pastes are then left alone.
  const readOnly = useRef(true);
  // The caret as the element last lost the focus, as offsets into its text, put back when the
  // focus returns without a press choosing a new place for it.
  const caretAtBlur = useRef<CaretOffsets | null>(null);
  // A press on the element is about to focus it and place the caret itself.
  const focusByPress = useRef(false);
  const storedText = useRef(text ?? "");
  const pendingText = useRef(text ?? "");
  // The text the element holds, as the editor wrote it or the last input left it: a new editor
  // is empty. Kept so that no redraw reads the element's innerText, which lays out the page.
  const elementText = useRef("");
  const setPendingText = (value: string) => {
    pendingText.current = value;
  };

  // Only the edited row's editor is editable: each change of the attribute on an editor in the page
  // makes the engine bring the page's style up to date, which for every drawn row made entering
  // and leaving the editing cost a style pass a row. A press into another row's text moves the
  // editing there and places the caret under the press. A new editor is made with the attribute,
  // before it is in the page, where writing it costs nothing; later changes are written here,
  // after the commit's other changes, rather than as a prop.
  const editable = useComputed(
    () => store.ui.context === "edition" && store.ui.editingItemId === itemId,
    [store, itemId],
  );
  const [editableWhenMade] = useState(editable);

  // React never renders the text: the editor writes it, so typing is not overwritten by renders.
  // A row that is not edited draws only the start of a very long text (laying out all of it
  // would cost its length at every measurement of the column); the edited row draws all of it,
  // so what is typed there and handed in is always the whole text. The item keeps its text
  // whole either way, and copying, printing and saving read the item, never the element.
  const draw = (editor: HTMLDivElement, whole: boolean) => {
    const drawn = whole ? pendingText.current : drawnPart(pendingText.current);
    if (elementText.current === drawn) return;
    // A commit while the editor keeps the focus (before a menu takes it) rewrites the text under
    // the caret, which keeps its place. Setting the selection of an editor without the focus
    // would give it the focus: its caret is taken at the blur instead.
    const focused = editor.ownerDocument.activeElement === editor;
    const caret = focused && selectionInside(editor) ? caretOffsets(editor) : null;
    editor.innerText = drawn;
    elementText.current = drawn;
    if (caret !== null) restoreCaret(editor, caret);
    // Marks a drawn start, which the style sheet follows with an ellipsis outside the text.
    const cut = drawn.length < pendingText.current.length;
    if (editor.hasAttribute("data-cut") !== cut) editor.toggleAttribute("data-cut", cut);
  };

  useLayoutEffect(() => {
    storedText.current = text ?? "";
    setPendingText(storedText.current);
    if (element.current !== null) draw(element.current, editable);
  }, [text]);

  // The whole text is in before the element becomes editable, and a long one is cut again only
  // once it no longer is.
  useLayoutEffect(() => {
    const editor = element.current;
    if (editor === null) return;
    if (pendingText.current.length > DRAWN_TEXT_MAX_LENGTH) draw(editor, editable);
    if (editor.getAttribute("contenteditable") !== String(editable))
      editor.setAttribute("contenteditable", String(editable));
  }, [editable]);

  // Only the edited row's editor takes keys and pastes: another one may still hold the focus for
  // a moment after the editing moved on.
  const isEditedItem = () =>
    runInAction(() => store.ui.context === "edition" && store.ui.editingItemId === itemId);

  // Reads only references, so the event subscriptions below may keep it.
  const commit = useCallback(() => {
    try {
      if (pendingText.current !== storedText.current) {
        store.commands.executeCommand(
          new ChangeTextCommand(commandMap.ChangeTextWithKeyboard, { itemId, value: pendingText.current }),
        );
      }
    } finally {
      readOnly.current = true;
    }
  }, [store, itemId]);

  // Handlers that take the focus while the editing goes on hand the pending text in first.
  useEffect(() => registerPendingTextCommit(itemId, commit), [itemId, commit]);

  useEffect(() => {
    const startEditing = (event: UiEvents["startEditing"]) => {
      const editor = element.current;
      if (event.itemId !== itemId || editor === null) return;
      readOnly.current = false;
      // The caret goes where the trigger says; only one that places none finds it where it was.
      if (event.trigger !== "CHANGE_ITEM_CARET") caretAtBlur.current = null;
      const { trigger, caretPosition, point } = event;
      const pressedAt = point === undefined ? undefined : caretOffsetAtPoint(editor, point.x, point.y);
      editor.focus();
      if (pressedAt !== undefined) {
        placeCaretAtOffset(editor, pressedAt);
      } else if (
        trigger === "DOUBLE_CLICK" ||
        trigger === "ENTER_SELECTED_ITEM" ||
        trigger === "ENTER_NEW_ITEM"
      ) {
        placeCaretAtEnd(editor);
      } else if (trigger === "ARROW_UP" && caretPosition !== undefined) {
        placeCaretOnLastLine(editor, caretPosition);
      } else if (trigger === "ARROW_DOWN" && caretPosition !== undefined) {
        placeCaretAtOffset(editor, caretPosition);
      }
    };
    const endEditing = (event: UiEvents["endEditing"]) => {
      if (event.itemId === itemId && element.current !== null) commit();
    };
    const stopStart = onUiEvent("startEditing", startEditing);
    const stopEnd = onUiEvent("endEditing", endEditing);
    return () => {
      stopStart();
      stopEnd();
    };
  }, [itemId, commit]);

  // A row drawn only after its editing began (its column came into view with it) missed the
  // "startEditing": it takes the focus once it is there. Later starts arrive as events.
  useEffect(() => {
    const editor = element.current;
    if (editor === null || !isEditedItem() || editor.ownerDocument.activeElement === editor) return;
    readOnly.current = false;
    placeCaretAtEnd(editor);
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const editor = element.current;
    // A key that confirms an input method's composition belongs to the composition.
    if (editor === null || readOnly.current || event.nativeEvent.isComposing || !isEditedItem()) return;
    const run = (command: Parameters<typeof store.commands.executeCommand>[0]) => {
      event.preventDefault();
      store.commands.executeCommand(command);
    };
    // An item's text is one paragraph: Shift+Enter breaks no line.
    if (event.key === "Enter" && event.shiftKey) {
      event.preventDefault();
      return;
    }
    const resolution = resolveKeyPress(
      event,
      { context: runInAction(() => store.ui.context), inEditableContent: true },
      editorKeys,
    );
    if (resolution.kind === "nothing") return;
    switch (resolution.found[0].row.name) {
      case "CreateItemFromEditWithKeyboard":
        run(new CreateItemCommand(commandMap.CreateItemFromEditWithKeyboard, { afterItemId: itemId }));
        break;
      case "ExitEditWithKeyboard":
        run(new ExitEditCommand(commandMap.ExitEditWithKeyboard));
        break;
      // The arrows leave the item only from its first or last line; within it they move the caret.
      case "ChangeEditCaretUpWithKeyboard":
        if (isCaretOnFirstLine(editor)) {
          const caretPosition = getCaretColumn(editor);
          run(
            new ChangeEditCaretUpCommand(commandMap.ChangeEditCaretUpWithKeyboard, { itemId, caretPosition }),
          );
        }
        break;
      case "ChangeEditCaretDownWithKeyboard":
        if (isCaretOnLastLine(editor)) {
          const caretPosition = getCaretColumn(editor);
          run(
            new ChangeEditCaretDownCommand(commandMap.ChangeEditCaretDownWithKeyboard, {
              itemId,
              caretPosition,
            }),
          );
        }
        break;
    }
  };

  const onInput = () => {
    if (element.current === null) return;
    elementText.current = element.current.innerText;
    setPendingText(normalizeText(elementText.current));
  };

  // Plain text only, capped so that a paste never makes the text longer than the limit.
  const onPaste = (event: ClipboardEvent<HTMLDivElement>) => {
    const editor = element.current;
    if (editor === null || readOnly.current || !isEditedItem()) return;
    event.preventDefault();
    const pasted = pastedLine(event.clipboardData.getData("text/plain"));
    const current = editor.innerText;
    const selection = editor.ownerDocument.getSelection();
    const range = selection !== null && selection.rangeCount > 0 ? selection.getRangeAt(0) : undefined;
    const inEditor = range !== undefined && editor.contains(range.commonAncestorContainer);
    // Without a selection in the element, the pasted text goes in front of the text.
    const replaced = inEditor ? range.toString().length : 0;
    const part = leadingPart(pasted, PASTE_MAX_LENGTH - (current.length - replaced));
    if (part === "") return;
    const node = editor.ownerDocument.createTextNode(part);
    if (inEditor) {
      range.deleteContents();
      range.insertNode(node);
    } else {
      editor.insertBefore(node, editor.firstChild);
    }
    const caret = editor.ownerDocument.createRange();
    caret.setStartAfter(node);
    caret.collapse(true);
    selection?.removeAllRanges();
    selection?.addRange(caret);
    elementText.current = editor.innerText;
    setPendingText(elementText.current);
  };

  const onMouseDown = (event: MouseEvent<HTMLDivElement>) => {
    if (event.button === 0 && event.currentTarget.ownerDocument.activeElement !== event.currentTarget) {
      focusByPress.current = true;
    }
  };

  // Focus coming back while the item is still the edited one (another window was in front, a
  // menu had it) makes the editor live again, with the caret where it was.
  const onFocus = () => {
    const editor = element.current;
    const byPress = focusByPress.current;
    focusByPress.current = false;
    if (editor === null || !isEditedItem()) return;
    readOnly.current = false;
    const saved = caretAtBlur.current;
    if (byPress || saved === null) return;
    // After the web view's own placement on focus, which may be the start of the text.
    editor.ownerDocument.defaultView?.requestAnimationFrame(() => {
      if (editor.ownerDocument.activeElement === editor && isEditedItem()) restoreCaret(editor, saved);
    });
  };

  // Not the element's title, which error reports would quote with every click and key press.
  // Bounded as the row's text is: a tooltip lays out all it holds.
  useTextTooltip(element, () => drawnPart(pendingText.current));

  const onBlur = () => {
    const editor = element.current;
    focusByPress.current = false;
    caretAtBlur.current = editor !== null && selectionInside(editor) ? caretOffsets(editor) : null;
    commit();
  };

  return (
    <div
      ref={element}
      className="editor"
      contentEditable={editableWhenMade}
      // React renders no children here: the editor writes its text itself.
      suppressContentEditableWarning
      tabIndex={0}
      role="textbox"
      dir="auto"
      onKeyDown={onKeyDown}
      onInput={onInput}
      onPaste={onPaste}
      onMouseDown={onMouseDown}
      onFocus={onFocus}
      onBlur={onBlur}
    />
  );
});
