/** The update flow. This build offers no updates, so it shows nothing. */
export function Updater() {
  return null;
}
