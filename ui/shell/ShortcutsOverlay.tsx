import { observer } from "mobx-react-lite";
import { triggerRows, type Trigger } from "../core/commands/trigger-table";
import { isMacOS, platformKeys } from "../core/input/platform-keys";
import type { InteractionContext } from "../core/state/interaction-state";
import { ScrollContainer } from "../core/views/ScrollContainer";
import { ShortcutLabel } from "../core/views/ShortcutLabel";
import { useStore } from "../core/commands/store-context";

const contextTitles: Readonly<Record<InteractionContext, string>> = {
  none: "General Navigation",
  selection: "Selection Mode",
  edition: "Edit Mode",
  drag: "Drag & Drop",
  dialog: "Dialog",
  contextmenu: "Context Menu",
};

/** One shortcut: its description and its keys for the running platform. Only keyboard rows are drawn. */
export function ShortcutRow({ trigger }: { trigger: Trigger }) {
  const { platform } = useStore().host;
  if (trigger.type !== "Keyboard") return null;
  return (
    <div className="shortcut-row">
      <span className="shortcut-row-description">{trigger.description}</span>
      <ShortcutLabel shortcut={platformKeys(trigger, platform)} isMac={isMacOS(platform)} />
    </div>
  );
}

/** The rows the panel lists for `context`, in table order. */
export function shortcutRows(context: InteractionContext): Trigger[] {
  return triggerRows.filter((row) => row.context === context && row.showInContextualHelp);
}

/** The panel of the current context's shortcuts, shown while the help flag is set. */
export const ShortcutsOverlay = observer(function ShortcutsOverlay() {
  const { ui, host } = useStore();
  if (!ui.showHelp) return null;
  const context = ui.context;
  const rows = shortcutRows(context);
  return (
    <div className="shortcuts-overlay" role="region" aria-label="Shortcuts">
      <div className="shortcuts-overlay-head">
        <div className="shortcuts-overlay-title">
          <span>{"Shortcuts - " + contextTitles[context]}</span>
          <ShortcutLabel shortcut="f1" isMac={isMacOS(host.platform)} />
        </div>
        <button type="button" className="shortcuts-overlay-close" onClick={() => ui.updateShowHelp(false)}>
          ×
        </button>
      </div>
      <div className="shortcuts-overlay-body">
        <ScrollContainer>
          {rows.length === 0 ? (
            <div className="shortcuts-overlay-empty">No shortcuts available in this context</div>
          ) : (
            rows.map((row) => <ShortcutRow key={row.name} trigger={row} />)
          )}
        </ScrollContainer>
      </div>
    </div>
  );
});
