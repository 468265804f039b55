/**
 * Test support for the client core: signed-looking tokens and a stand-in for `fetch` that
 * records every request. Imported by tests only.
 */
import { vi } from 'vitest';

import type { User } from './records';

function base64Url(text: string): string {
  const bytes = new TextEncoder().encode(text);
  const binary = Array.from(bytes, (byte) => String.fromCharCode(byte)).join('');
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** A JSON Web Token with the given payload; the signature is never checked by the client. */
export function makeToken(payload: Record<string, unknown>): string {
  return `${base64Url('{"alg":"HS256","typ":"JWT"}')}.${base64Url(JSON.stringify(payload))}.c2ln`;
}

/** A token that expires `seconds` from now (negative: already expired). */
export function tokenExpiringIn(seconds: number, extra: Record<string, unknown> = {}): string {
  return makeToken({ exp: Math.floor(Date.now() / 1000) + seconds, ...extra });
}

export const SAMPLE_USER: User = {
  email: 'ada@example.test',
  is_email_verified: true,
  has_password: true,
  timezone: 'Europe/Berlin',
  use_areas: true,
  onboarding_completed: true,
  activity_form_tour_completed: false,
};

export interface RecordedRequest {
  /** The path after the API base address, with its query. */
  path: string;
  method: string;
  headers: Record<string, string>;
  /** The parsed JSON body, or undefined when none was sent. */
  body: unknown;
  signal: AbortSignal | undefined;
}

export type Handler = (request: RecordedRequest) => Response | Promise<Response>;

export function jsonResponse(status: number, body: unknown, statusText = ''): Response {
  return new Response(JSON.stringify(body), {
    status,
    statusText,
    headers: { 'Content-Type': 'application/json' },
  });
}

export function textResponse(status: number, text: string | null, statusText = ''): Response {
  return new Response(text, { status, statusText });
}

/**
 * Replaces the global `fetch` with `handler`, answering requests under `base`. Returns the list
 * of requests made, in order.
 */
export function stubFetch(base: string, handler: Handler): RecordedRequest[] {
  const requests: RecordedRequest[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
      const url = String(input);
      if (!url.startsWith(base)) throw new TypeError(`Unexpected address ${url}`);
      const request: RecordedRequest = {
        path: url.slice(base.length),
        method: init.method ?? 'GET',
        headers: { ...(init.headers as Record<string, string>) },
        body: typeof init.body === 'string' ? (JSON.parse(init.body) as unknown) : undefined,
        signal: init.signal ?? undefined,
      };
      requests.push(request);
      return handler(request);
    }),
  );
  return requests;
}

/** A promise whose resolution the test controls. */
export function deferred<T>(): {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
} {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
