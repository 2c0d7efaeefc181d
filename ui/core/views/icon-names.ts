// Every icon the interface draws. The served icon font is the free Font Awesome 6 set; the
// names it lacks are drawn with the nearest free glyph, by this one table (the build writes
// it into the light style sheet and refuses a name that is neither free nor listed here).

/** Names missing from the free set, each with the free icon that stands in for it. */
export const iconSubstitutes = {
  "diagram-subtask": "folder-tree",
  "arrow-up-to-line": "arrows-up-to-line",
  "arrow-down-to-line": "arrows-down-to-line",
  files: "copy",
  "trash-can-list": "trash-can",
} as const;

/** Names the free set has (some of them as its own aliases: "cut", "cog", "file-text", "warning"). */
const freeIconNames = [
  // Rows, column headers and the context menu.
  "plus",
  "angle-right",
  "angle-left",
  "copy",
  "print",
  "floppy-disk",
  "pen-to-square",
  "diagram-next",
  "clipboard",
  "cut",
  "paste",
  "arrows-up-down-left-right",
  "arrow-up",
  "arrow-down",
  "trash",
  // The main menu, the start screen and the files dialog.
  "bars",
  "file",
  "folder",
  "folder-open",
  "file-circle-xmark",
  "cog",
  "file-text",
  "xmark",
  // The print dialog.
  "warning",
] as const;

export type IconName = (typeof freeIconNames)[number] | keyof typeof iconSubstitutes;

export const ICON_NAMES: readonly IconName[] = [
  ...freeIconNames,
  ...(Object.keys(iconSubstitutes) as (keyof typeof iconSubstitutes)[]),
];
