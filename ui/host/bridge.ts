// The interface's only way to the host. Inside the program the host injects
// `window.__TAVELIN__` before any script of the page runs; tests hand in a fake.

export type EventRecord<T = unknown> = { event: string; id: number; payload: T };
export type Unlisten = () => void;

export interface HostTransport {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (record: EventRecord) => void): Promise<Unlisten>;
  platform: string;
  /** The interface's error-report endpoint (a DSN), placed by the host. */
  errorReportEndpoint?: string;
  /**
   * The host's page script asks for the start-up document as the page is created; this hands its
   * answer out once, then null. Absent from transports that do not ask ahead.
   */
  takeStartupDocument?(): Promise<StartupDocumentAhead | null> | null;
  /**
   * The text served at an address that `open_document_text` answered, fetched at once and read
   * in the pieces it arrives in. Absent from transports that serve no document text.
   */
  fetchText?(address: string): TextPieces;
}

/** A text on its way, kept until it is read. */
export interface TextPieces {
  /**
   * Hands the pieces that came so far to `onPiece`, in order, then each as it comes; resolves
   * once the text is whole, rejects with the reason it could not be fetched (or with what
   * `onPiece` threw). A text is read once.
   */
  read(onPiece: (piece: string) => void): Promise<void>;
}

/**
 * The start-up document the page script asked for: its path, its `open_document_text` answer and
 * the text being fetched from that address.
 */
export interface StartupDocumentAhead {
  readonly path: string;
  readonly address: Promise<string>;
  readonly text: Promise<TextPieces>;
}

declare global {
  interface Window {
    __TAVELIN__?: HostTransport;
  }
}

let transport: HostTransport | undefined = typeof window === "undefined" ? undefined : window.__TAVELIN__;

/** True when the page runs inside the program's window (the host's object is present). */
export function runsInHost(): boolean {
  return transport !== undefined;
}

/** The platform name the host placed in the page; empty outside the host. */
export function hostPlatform(): string {
  return transport?.platform ?? "";
}

/** The interface's error-report endpoint that the host placed in the page; empty outside the host. */
export function errorReportEndpoint(): string {
  return transport?.errorReportEndpoint ?? "";
}

/** The start-up document the host's page script asked for, once; null when it asked for none. */
export function takeStartupDocumentAhead(): Promise<StartupDocumentAhead | null> | null {
  return transport?.takeStartupDocument?.() ?? null;
}

function requireTransport(): HostTransport {
  if (!transport) throw new Error("Not running inside the Tavelin host");
  return transport;
}

/** The text served at an address that `open_document_text` answered, as it arrives. */
export function fetchHostText(address: string): TextPieces {
  try {
    const { fetchText } = requireTransport();
    if (!fetchText) throw new Error("The host serves no document text here");
    return fetchText(address);
  } catch (error) {
    return { read: () => Promise.reject(error) };
  }
}

/** Calls a host command; resolves with its result, rejects with its error text. */
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return requireTransport().invoke(name, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Subscribes to a host event; resolves to the function that unsubscribes. */
export function listen<T = unknown>(
  event: string,
  handler: (record: EventRecord<T>) => void,
): Promise<Unlisten> {
  try {
    return requireTransport().listen(event, handler as (record: EventRecord) => void);
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Replaces the transport; for tests and the fake host page. */
export function setHostTransport(next: HostTransport | undefined): void {
  transport = next;
}
