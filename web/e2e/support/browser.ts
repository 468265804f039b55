import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium, type BrowserContext, type Page } from 'playwright-core';

// Debian's Chromium; nothing is downloaded.
const CHROMIUM = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

type PageWatcher = (page: Page) => void;
const pageWatchers: PageWatcher[] = [];

/** Runs `watcher` on every page that a browser of the suites opens from now on. */
export function watchNewPages(watcher: PageWatcher): void {
  pageWatchers.push(watcher);
}

export interface Browser {
  context: BrowserContext;
  close(): Promise<void>;
}

/** A Chromium with a profile of its own, removed again on close. */
export async function launchBrowser({ watched = true, bypassCSP = false } = {}): Promise<Browser> {
  const profile = await mkdtemp(join(tmpdir(), 'velmora-chromium-'));
  try {
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      headless: true,
      args: CHROMIUM_ARGS,
      viewport: { width: 1200, height: 800 },
      // Only for a browser that injects its own scripts into the pages it examines.
      bypassCSP,
    });
    if (watched) {
      context.on('page', (page) => {
        for (const watcher of pageWatchers) watcher(page);
      });
    }
    return {
      context,
      async close() {
        await context.close();
        await rm(profile, { recursive: true, force: true });
      },
    };
  } catch (error) {
    await rm(profile, { recursive: true, force: true });
    throw new Error(`Could not start Chromium at ${CHROMIUM}: ${String(error)}`);
  }
}
