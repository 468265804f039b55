/**
 * The suite service's outbox: mail is written there instead of being sent, one file per
 * message, with the link it carries in an "X-Velmora-Link" header. Tests follow these links the
 * way a person clicks them in a mail.
 */
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';

import { inject } from 'vitest';

export type MailKind = 'verify-email' | 'reset-password';

export interface Mail {
  file: string;
  to: string;
  subject: string;
  link: string;
}

const POLL_MS = 100;
const DEFAULT_TIMEOUT_MS = 10_000;

function header(text: string, name: string): string {
  const match = new RegExp(`^${name}: (.*)$`, 'im').exec(text);
  return match?.[1]?.trim() ?? '';
}

/** Every message of `kind` to `to` so far, oldest first (names sort by time of writing). */
export async function mailsTo(to: string, kind?: MailKind): Promise<Mail[]> {
  const folder = inject('outboxDir');
  let names: string[] = [];
  try {
    names = await readdir(folder);
  } catch {
    return [];
  }
  const wanted = names
    .filter((name) => name.endsWith('.eml') && (!kind || name.endsWith(`-${kind}.eml`)))
    .sort();
  const mails: Mail[] = [];
  for (const name of wanted) {
    const text = await readFile(join(folder, name), 'utf8');
    const mail = {
      file: name,
      to: header(text, 'To'),
      subject: header(text, 'Subject'),
      link: header(text, 'X-Velmora-Link'),
    };
    if (mail.to.toLowerCase() === to.toLowerCase()) mails.push(mail);
  }
  return mails;
}

/**
 * Waits for message number `count` (1 for the first) of `kind` to `to` and returns its link.
 * Fails with the messages that did arrive when it does not come in time.
 */
export async function waitForMailLink(
  to: string,
  kind: MailKind,
  { count = 1, timeoutMs = DEFAULT_TIMEOUT_MS } = {},
): Promise<string> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const mails = await mailsTo(to, kind);
    const mail = mails[count - 1];
    if (mail) return mail.link;
    if (Date.now() > deadline) {
      throw new Error(
        `no ${kind} mail number ${count} to ${to} within ${timeoutMs} ms; ` +
          `found ${mails.length}: ${mails.map((m) => m.file).join(', ') || 'none'}`,
      );
    }
    await new Promise((done) => setTimeout(done, POLL_MS));
  }
}
