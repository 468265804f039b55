import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { clearStorage, resultsDir, startApp, storeSession, type RunningApp } from './support/app';
import { createAccount, type Session } from './support/session';

declare global {
  interface Window {
    seenTitles?: string[];
    rootClasses?: string[];
  }
}

let app: RunningApp;
let page: Page;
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
});

afterEach(async () => {
  await clearStorage(page).catch(() => undefined);
  await page.close();
});

const url = (path: string) => `${app.baseUrl}${path}`;
const pathname = () => new URL(page.url()).pathname;
const title = (name: string) => page.getByRole('heading', { level: 1, name, exact: true });
const sidebar = () => page.getByTestId('desktop-sidebar');
const shot = (name: string) => page.screenshot({ path: join(resultsDir, `${name}.png`) });

/** Records, from before any page script runs, every main heading the page ever shows. */
async function recordTitles() {
  await page.addInitScript(() => {
    window.seenTitles = [];
    new MutationObserver(() => {
      for (const h1 of document.querySelectorAll('h1')) {
        const text = h1.textContent ?? '';
        if (window.seenTitles?.at(-1) !== text) window.seenTitles?.push(text);
      }
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
}

async function setTheme(theme: 'light' | 'dark') {
  await page.evaluate((value) => window.localStorage.setItem('theme', value), theme);
}

describe('start-up', () => {
  it('opens a stored session on "/track" without showing the sign-in page', async () => {
    await storeSession(page, app.baseUrl, session);
    await recordTitles();
    await page.goto(url('/'));
    await title('Track Activities').waitFor();
    expect(pathname()).toBe('/track');
    expect(await page.evaluate(() => window.seenTitles)).toEqual(['Track Activities']);
    await sidebar().waitFor();
  });

  it('lands a broken stored session on "/signin" and stays there', async () => {
    await page.goto(url('/macos'));
    await page.evaluate(() => {
      window.localStorage.setItem('access_token', 'not-a-token');
      window.localStorage.setItem('user_data', '{broken');
    });
    const moves: string[] = [];
    page.on('framenavigated', (frame) => {
      if (frame === page.mainFrame()) moves.push(new URL(frame.url()).pathname);
    });
    await page.goto(url('/'));
    await title('Sign In').waitFor();
    await page.waitForTimeout(500);
    expect(pathname()).toBe('/signin');
    expect(moves.filter((path) => path === '/signin').length).toBeLessThanOrEqual(1);
  });
});

describe('sidebar', () => {
  beforeEach(async () => {
    await storeSession(page, app.baseUrl, session);
  });

  it('gives way to a full-screen page and comes back after it', async () => {
    await page.goto(url('/track'));
    await sidebar().waitFor();
    const indent = () =>
      page.getByTestId('app-shell').evaluate((shell) => getComputedStyle(shell).paddingLeft);
    expect(await indent()).toBe('56px');
    expect((await sidebar().boundingBox())?.width).toBe(56);

    await page.evaluate(() => document.documentElement.setAttribute('data-fullscreen', 'true'));
    await sidebar().waitFor({ state: 'detached' });
    expect(await indent()).toBe('0px');

    await page.evaluate(() => document.documentElement.removeAttribute('data-fullscreen'));
    await sidebar().waitFor();
    expect(await indent()).toBe('56px');
  });

  it('labels its items with tooltips that open after 300 ms', async () => {
    await page.goto(url('/statistics'));
    await sidebar().waitFor();
    const link = page.getByRole('link', { name: 'Statistics' });
    expect(await link.getAttribute('aria-current')).toBe('page');
    const started = Date.now();
    await link.hover();
    await page.getByRole('tooltip', { name: 'Statistics' }).waitFor();
    expect(Date.now() - started).toBeGreaterThanOrEqual(300);
  });

  it('keeps the theme chosen with "Theme" across a reload, without a flash of the other', async () => {
    await page.goto(url('/track'));
    await setTheme('light');
    await page.reload();
    await page.getByRole('button', { name: 'Theme' }).click();
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    expect(await page.evaluate(() => window.localStorage.getItem('theme'))).toBe('dark');

    // Watches the document from its creation: the root element's class at every change.
    await page.addInitScript(() => {
      window.rootClasses = [];
      const note = () => {
        const value = document.documentElement?.className;
        if (value === undefined || window.rootClasses?.at(-1)?.startsWith(`${value}@`)) return;
        // Whether the body had been parsed yet: before it, nothing can have been painted.
        window.rootClasses?.push(`${value}@${document.body ? 'body' : 'head'}`);
      };
      new MutationObserver(note).observe(document, {
        childList: true,
        subtree: true,
        attributes: true,
        attributeFilter: ['class'],
      });
    });
    await page.reload();
    await title('Track Activities').waitFor();
    const classes = (await page.evaluate(() => window.rootClasses)) ?? [];
    // The root carries "dark" before the body is parsed, and "light" never shows on the way.
    expect(classes.filter((value) => !value.startsWith('@'))[0]).toBe('dark@head');
    expect(classes.some((value) => /\blight\b/.test(value))).toBe(false);
  });

  it('signs out with "Sign Out"; the track screen then sends the user to "/signin"', async () => {
    // Signing out ends the session for good, so this test signs out a session of its own.
    await storeSession(page, app.baseUrl, await createAccount(app.baseUrl));
    await page.goto(url('/track'));
    await page.getByRole('button', { name: 'Sign Out' }).click();
    await title('Sign In').waitFor();
    expect(pathname()).toBe('/signin');
    expect(await sidebar().count()).toBe(0);
    expect(await page.evaluate(() => window.localStorage.getItem('access_token'))).toBeNull();
  });
});

describe('guided tour', () => {
  it('keeps its card usable above an open dialog, which stays open', async () => {
    await page.goto(url('/preview/?open=dialog-tour'));
    const dialog = page.locator('[data-slot="dialog-content"]');
    await dialog.waitFor();
    await page.getByText('Name it').waitFor();
    expect(await page.evaluate(() => document.body.hasAttribute('data-tour-dialog-step'))).toBe(
      true,
    );
    await shot('tour-over-dialog');

    await page.locator('[data-tour-card] button', { hasText: 'Next' }).click();
    await page.getByText('That is all.').waitFor();
    expect(await dialog.count()).toBe(1);
    expect(await page.evaluate(() => document.body.hasAttribute('data-tour-dialog-step'))).toBe(
      false,
    );

    // Outside the card, a press reaches neither the page nor the dialog's dismissal.
    await page.mouse.click(5, 5);
    expect(await dialog.count()).toBe(1);
    await page.locator('[data-tour-card] button', { hasText: 'Finish' }).click();
    await page.locator('[data-tour-card]').waitFor({ state: 'detached' });
    expect(await dialog.count()).toBe(1);
  });
});

describe('screenshots', () => {
  for (const theme of ['light', 'dark'] as const) {
    it(`of the frame in the ${theme} theme`, async () => {
      await page.goto(url('/macos'));
      await setTheme(theme);
      await page.reload();
      await page.getByRole('link', { name: 'Sign Up' }).waitFor();
      await shot(`frame-header-${theme}`);

      await page.setViewportSize({ width: 420, height: 760 });
      await page.getByRole('button', { name: 'Open menu' }).click();
      await page.getByRole('dialog', { name: 'Menu' }).waitFor();
      await page.waitForTimeout(300);
      await shot(`frame-menu-${theme}`);
      await page.setViewportSize({ width: 1200, height: 800 });

      await storeSession(page, app.baseUrl, session);
      await page.goto(url('/history'));
      await page.getByRole('link', { name: 'Statistics' }).hover();
      await page.getByRole('tooltip', { name: 'Statistics' }).waitFor();
      await shot(`frame-sidebar-${theme}`);

      await page.goto(url('/preview/'));
      await page.getByTestId('page-title').waitFor();
      await shot(`kit-${theme}`);
      for (const part of ['dialog', 'alert', 'toasts', 'tour']) {
        await page.goto(url(`/preview/?open=${part}`));
        await page.getByTestId('page-title').waitFor();
        await page.waitForTimeout(400);
        await shot(`kit-${part}-${theme}`);
      }
    });
  }
});
