const { sentryInit, sentryCapture } = vi.hoisted(() => ({ sentryInit: vi.fn(), sentryCapture: vi.fn() }));
vi.mock("@sentry/browser", async (original) => ({
  ...(await original<object>()),
  init: sentryInit,
  captureException: sentryCapture,
}));

import consentCases from "../../tests/fixtures/consent-cases.json";
import { FakeHost } from "../documents/testing/fake-host";
import { setHostTransport } from "../host/bridge";
import {
  consentTest,
  hasErrorReportingConsent,
  initErrorReporting,
  sendOnlyWithConsent,
} from "./error-reporting";

type Transport = Parameters<typeof sendOnlyWithConsent>[0];
type Envelope = Parameters<Transport["send"]>[0];

let host: FakeHost;
let log: ReturnType<typeof vi.spyOn>;
let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host = new FakeHost();
  log = vi.spyOn(console, "log").mockImplementation(() => {});
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  sentryInit.mockReset();
  sentryCapture.mockReset();
  setHostTransport(undefined);
});

describe("the interface's consent", () => {
  // The host's tests read the same table.
  it.each(consentCases as { case: string; stored?: unknown; consent: boolean }[])(
    "$case is consent: $consent",
    async ({ stored, consent }) => {
      if (stored !== undefined) host.settings.set("userAcceptedErrorReporting", stored);
      expect(await hasErrorReportingConsent()).toBe(consent);
      expect(host.callsOf("plugin:store|load").map((call) => call.args)).toEqual([
        { path: "configuration.json", autoSave: false },
      ]);
      expect(warn).not.toHaveBeenCalled();
    },
  );

  it.each(["plugin:store|load", "plugin:store|get"])(
    "is false, with a warning, when %s fails",
    async (name) => {
      host.hold(name);
      const read = hasErrorReportingConsent();
      await vi.waitFor(() => expect(host.pending(name)).toBe(1));
      host.refuse(name, "store gone");
      expect(await read).toBe(false);
      expect(warn.mock.calls).toEqual([["SENTRY Frontend - Error during store access:", "store gone"]]);
    },
  );
});

describe("the reporter's consent test", () => {
  const checking = "🔍 SENTRY Frontend - Vérification des préférences utilisateur pour envoi d'événement";
  const event = { message: "cannot save /srv/my lists/house.tvl", breadcrumbs: [{ message: "/home/ada/x" }] };

  it("hands the event on without personal data while the user consents", async () => {
    const sent = await consentTest(
      event,
      async () => true,
      () => ["/srv/my lists/house.tvl"],
    );
    expect(sent).toEqual({ message: "cannot save <document>", breadcrumbs: [{ message: "~/x" }] });
    expect(log.mock.calls).toEqual([
      [checking],
      ["✅ SENTRY Frontend - Utilisateur a consenti : envoi de l'événement"],
    ]);
  });

  it("drops the event without consent", async () => {
    expect(
      await consentTest(
        event,
        async () => false,
        () => [],
      ),
    ).toBeNull();
    expect(log.mock.calls).toEqual([
      [checking],
      ["🔒 SENTRY Frontend - Utilisateur n'a pas consenti : événement ignoré"],
    ]);
  });

  it("drops the event, with a warning, when the test itself fails", async () => {
    const failure = new Error("no store");
    const sent = await consentTest(
      event,
      () => Promise.reject(failure),
      () => [],
    );
    expect(sent).toBeNull();
    expect(warn.mock.calls).toEqual([
      ["⚠️ SENTRY Frontend - Error during preference verification:", failure],
    ]);
    expect(log.mock.calls).toEqual([[checking], ["🔒 SENTRY Frontend - For safety, event ignored"]]);
  });

  it("reads the consent from the store for every event", async () => {
    host.settings.set("userAcceptedErrorReporting", { value: true });
    expect(await consentTest({ message: "one" }, undefined, () => [])).toEqual({ message: "one" });
    host.settings.set("userAcceptedErrorReporting", { value: false });
    expect(await consentTest({ message: "two" }, undefined, () => [])).toBeNull();
  });
});

describe("the reporter's own records", () => {
  const envelopeOf = (...types: string[]) => [{}, types.map((type) => [{ type }, {}])] as unknown as Envelope;

  it.each([
    { record: "an event", envelope: envelopeOf("event"), consent: false, sent: true },
    { record: "a session", envelope: envelopeOf("session"), consent: false, sent: false },
    { record: "a session", envelope: envelopeOf("session"), consent: true, sent: true },
    {
      record: "a count of dropped events",
      envelope: envelopeOf("client_report"),
      consent: false,
      sent: false,
    },
    { record: "a count of dropped events", envelope: envelopeOf("client_report"), consent: true, sent: true },
  ])("$record with consent $consent is sent: $sent", async ({ envelope, consent, sent }) => {
    const inner = { send: vi.fn(async () => ({ statusCode: 200 })), flush: vi.fn(async () => true) };
    await sendOnlyWithConsent(inner, async () => consent).send(envelope);
    expect(inner.send).toHaveBeenCalledTimes(sent ? 1 : 0);
  });
});

describe("starting the reporter", () => {
  const lines = [
    ["📊 SENTRY Frontend - Initialisation du système de rapports d'erreurs"],
    ["✅ SENTRY Frontend - Système initialisé avec vérification des préférences"],
  ];

  it("starts it with the host's endpoint, the production environment and the page's release", () => {
    setHostTransport({
      platform: "linux",
      errorReportEndpoint: "https://k@example.io/2",
      invoke: async () => null,
      listen: async () => () => {},
    });
    const meta = { content: "ab".repeat(20) };
    vi.stubGlobal("document", {
      querySelector: (selector: string) => (selector.includes("tavelin-release") ? meta : null),
    });
    const earlier = [new Error("raised before the start"), "rejected before the start"];
    initErrorReporting(earlier);
    vi.unstubAllGlobals();
    expect(sentryInit).toHaveBeenCalledTimes(1);
    // The errors raised before the start are reported after it, in their order.
    expect(sentryCapture.mock.calls).toEqual(earlier.map((error) => [error]));
    expect(sentryCapture.mock.invocationCallOrder[0]).toBeGreaterThan(sentryInit.mock.invocationCallOrder[0]);
    expect(sentryInit.mock.calls[0][0]).toMatchObject({
      dsn: "https://k@example.io/2",
      environment: "production",
      release: "ab".repeat(20),
      sendDefaultPii: false,
    });
    const { beforeBreadcrumb } = sentryInit.mock.calls[0][0];
    expect(beforeBreadcrumb({ category: "ui.click", message: 'div[title="Call Dr Smith"]' }, {})).toEqual({
      category: "ui.click",
      message: "<unknown>",
    });
    expect(beforeBreadcrumb({ category: "console", message: "saving /srv/a b/c.tvl" }, {})).toEqual({
      category: "console",
      message: "saving <document>",
    });
    expect(log.mock.calls).toEqual(lines);
  });

  it("starts none outside the host", () => {
    setHostTransport(undefined);
    initErrorReporting([new Error("raised before the start")]);
    expect(sentryInit).not.toHaveBeenCalled();
    expect(sentryCapture).not.toHaveBeenCalled();
    expect(log.mock.calls).toEqual(lines);
  });
});
