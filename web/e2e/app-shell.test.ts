import { mkdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { exportedDocuments } from '../tools/static-export';
import {
  clearStorage,
  exportDir,
  resultsDir,
  startApp,
  storeSession,
  type RunningApp,
} from './support/app';
import { createAccount, type Session } from './support/session';

declare global {
  interface Window {
    reloadMarker?: string;
  }
}

let app: RunningApp;
let page: Page;
let problems: string[];
let session: Session;

beforeAll(async () => {
  app = await startApp();
  session = await createAccount(app.baseUrl);
  await mkdir(resultsDir, { recursive: true });
});

afterAll(async () => {
  await app?.stop();
});

beforeEach(async () => {
  page = await app.browser.context.newPage();
  problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`${response.status()} ${response.url()}`);
  });
});

afterEach(async () => {
  await clearStorage(page);
  await page.close();
  expect(problems).toEqual([]);
});

const title = (name: string) => page.getByRole('heading', { level: 1, name, exact: true });
const pathname = () => new URL(page.url()).pathname;

describe('static export', () => {
  it('holds the app shell under every route document', async () => {
    const shell = await readFile(join(exportDir, 'index.html'), 'utf8');
    expect(shell).toMatch(/<script type="module"[^>]* src="\/assets\/[^"]+\.js"/);
    for (const file of exportedDocuments()) {
      expect(await readFile(join(exportDir, file), 'utf8'), file).toBe(shell);
    }
  });
});

describe('app shell in a browser', () => {
  it('sends a start without a session from "/" to "/signin"', async () => {
    await page.goto(`${app.baseUrl}/`);
    await title('Sign In').waitFor();
    expect(pathname()).toBe('/signin');
    expect(await page.title()).toBe('Velmora');
    await page.screenshot({ path: join(resultsDir, 'signin.png') });
  });

  it.each([
    ['/settings/areas', 'Settings', 'Manage your life areas and activities'],
    ['/settings', 'Settings', 'Manage your life areas and activities'],
    ['/statistics', 'Statistics', undefined],
  ])('opens the deep link %s on its screen', async (path, heading, subtitle) => {
    await storeSession(page, app.baseUrl, session);
    await page.goto(`${app.baseUrl}${path}`);
    await title(heading).waitFor();
    if (subtitle) await page.getByText(`— ${subtitle}`, { exact: true }).waitFor();
    expect(pathname()).toBe(path === '/settings' ? '/settings/areas' : path);
  });

  it('shows the not-found page for a path without a screen', async () => {
    await page.goto(`${app.baseUrl}/blog`);
    await page.getByText('This page could not be found.').waitFor();
    await title('404').waitFor();
    expect(pathname()).toBe('/blog');
  });

  it('changes screens inside the loaded page, forward and back', async () => {
    await storeSession(page, app.baseUrl, session);
    await page.goto(`${app.baseUrl}/history`);
    await title('History').waitFor();
    await page.evaluate(() => {
      window.reloadMarker = 'still here';
    });
    const documentLoads: string[] = [];
    page.on('request', (request) => {
      if (request.resourceType() === 'document') documentLoads.push(request.url());
    });

    await page.evaluate(() => {
      window.history.pushState(null, '', '/statistics');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    await title('Statistics').waitFor();
    await page.goBack();
    await title('History').waitFor();
    await page.goForward();
    await title('Statistics').waitFor();

    expect(await page.evaluate(() => window.reloadMarker)).toBe('still here');
    expect(documentLoads).toEqual([]);
  });

  it('fetches the text face once, with the document, and draws the first screen in it', async () => {
    await page.goto(`${app.baseUrl}/signin`);
    await title('Sign In').waitFor();
    await page.evaluate(() => document.fonts.ready);
    const fonts = await page.evaluate(() => ({
      fetched: performance
        .getEntriesByType('resource')
        .filter((entry) => entry.name.endsWith('.woff2'))
        .map((entry) => ({
          name: new URL(entry.name).pathname,
          initiator: (entry as PerformanceResourceTiming).initiatorType,
        })),
      loaded: [...document.fonts]
        .filter((face) => face.status === 'loaded')
        .map((face) => face.family.replaceAll('"', '')),
    }));
    // One fetch, started by the document's preload: a preload the style sheet cannot reuse (one
    // without CORS mode, say) would show up as a second fetch of the same file.
    expect(fonts.fetched).toEqual([
      {
        name: expect.stringMatching(/^\/assets\/inter-latin-wght-normal-[\w-]+\.woff2$/),
        initiator: 'link',
      },
    ]);
    expect(fonts.loaded).toContain('Inter Variable');
  });

  it('applies a stored dark theme before the first paint', async () => {
    await page.goto(`${app.baseUrl}/signin`);
    await page.evaluate(() => window.localStorage.setItem('theme', 'dark'));
    await page.reload();
    await title('Sign In').waitFor();
    const root = await page.evaluate(() => ({
      className: document.documentElement.className,
      background: getComputedStyle(document.body).backgroundColor,
    }));
    expect(root.className).toBe('dark');
    expect(root.background).not.toBe('rgb(250, 250, 250)');
    await page.screenshot({ path: join(resultsDir, 'signin-dark.png') });
    await page.evaluate(() => window.localStorage.removeItem('theme'));
  });
});
