// The interface's error reporter: the page's uncaught errors go to the interface's own endpoint of
// the error-reporting service, and only while the user consents. Nothing holds the consent: every
// report reads it from the settings store, so the switch applies to the next one.
import * as Sentry from "@sentry/browser";
import { runInAction } from "mobx";
import { rootStore } from "./root-store";
import { errorReportEndpoint } from "../host/bridge";
import { openSettingsStore, readSetting } from "../host/settings-store";
import { isConsent, settingsFileName } from "./configuration";
import { removePersonalData, withoutPersonalBreadcrumbData } from "./personal-data";

type Transport = ReturnType<NonNullable<Sentry.BrowserOptions["transport"]>>;
type Envelope = Parameters<Transport["send"]>[0];

const consentKey = "userAcceptedErrorReporting";

/**
 * Whether the user consents, as the settings store holds it now (`isConsent`). Never rejects: a
 * store that cannot be opened or read gives false, with a warning.
 */
export async function hasErrorReportingConsent(): Promise<boolean> {
  try {
    const handle = await openSettingsStore(settingsFileName, false);
    return isConsent(await readSetting(handle, consentKey));
  } catch (error) {
    console.warn("SENTRY Frontend - Error during store access:", error);
    return false;
  }
}

/** The documents that reports must not name: the open one and the recent ones. */
function knownDocumentPaths(): string[] {
  return runInAction(() => {
    const { file, configuration } = rootStore();
    return [...(file.currentFile === null ? [] : [file.currentFile]), ...configuration.recentFiles];
  });
}

/**
 * The reporter's before-send hook: the event, without personal data, while the user consents;
 * otherwise null, which drops it.
 */
export async function consentTest<E extends object>(
  event: E,
  readConsent: () => Promise<boolean> = hasErrorReportingConsent,
  documents: () => readonly string[] = knownDocumentPaths,
): Promise<E | null> {
  console.log("🔍 SENTRY Frontend - Vérification des préférences utilisateur pour envoi d'événement");
  try {
    if (await readConsent()) {
      console.log("✅ SENTRY Frontend - Utilisateur a consenti : envoi de l'événement");
      return removePersonalData(event, documents());
    }
    console.log("🔒 SENTRY Frontend - Utilisateur n'a pas consenti : événement ignoré");
    return null;
  } catch (error) {
    console.warn("⚠️ SENTRY Frontend - Error during preference verification:", error);
    console.log("🔒 SENTRY Frontend - For safety, event ignored");
    return null;
  }
}

/**
 * Nothing leaves the page before consent: events have passed the consent test already; the
 * reporter's own records (sessions, counts of dropped events) are sent only while the user consents.
 */
export function sendOnlyWithConsent(
  inner: Transport,
  readConsent: () => Promise<boolean> = hasErrorReportingConsent,
): Transport {
  const onlyEvents = (envelope: Envelope) => envelope[1].every(([header]) => header.type === "event");
  return {
    async send(envelope) {
      if (onlyEvents(envelope) || (await readConsent())) return inner.send(envelope);
      return {};
    },
    flush: (timeout) => inner.flush(timeout),
  };
}

/** The source revision that the build placed in the page. */
function pageRelease(): string | undefined {
  return document.querySelector<HTMLMetaElement>('meta[name="tavelin-release"]')?.content || undefined;
}

/**
 * Starts the reporter, once; outside the host there is none. `earlier` are the errors the page
 * raised before it started, reported now as they would have been then.
 */
export function initErrorReporting(earlier: readonly unknown[] = []): void {
  console.log("📊 SENTRY Frontend - Initialisation du système de rapports d'erreurs");
  const dsn = errorReportEndpoint();
  if (dsn !== "") {
    Sentry.init({
      dsn,
      environment: "production",
      release: pageRelease(),
      sendDefaultPii: false,
      // Made before the store may exist: a breadcrumb loses its paths by their form as it comes,
      // and the open and recent documents' paths by name once an event takes it.
      beforeBreadcrumb: (breadcrumb, hint) => withoutPersonalBreadcrumbData(breadcrumb, hint, []),
      beforeSend: (event) => consentTest(event),
      transport: (options) => sendOnlyWithConsent(Sentry.makeFetchTransport(options)),
    });
    for (const error of earlier) Sentry.captureException(error);
  }
  console.log("✅ SENTRY Frontend - Système initialisé avec vérification des préférences");
}
