import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import {
  endPage,
  recordPageProblems,
  startApp,
  storeSession,
  type RunningApp,
} from './support/app';
import { createAccount, type Session } from './support/session';

// Screenshots are for looking at, not for the repository.
const SHOTS_DIR = process.env.TRACK_SHOTS_DIR ?? '/tmp';

let app: RunningApp;
let page: Page;
let session: Session;
let problems: string[];

beforeAll(async () => {
  app = await startApp();
});

afterAll(async () => {
  await app?.stop();
});

beforeEach(async () => {
  session = await createAccount(app.baseUrl);
  page = await app.browser.context.newPage();
  problems = recordPageProblems(page);
});

afterEach(async () => {
  expect(await endPage(page, problems)).toEqual([]);
});

async function open(view: string, settings: Record<string, string> = {}) {
  await storeSession(page, app.baseUrl, session);
  await page.evaluate(
    ({ view, settings }) => {
      window.localStorage.setItem('activities-view-mode', view);
      for (const [key, value] of Object.entries(settings)) window.localStorage.setItem(key, value);
    },
    { view, settings },
  );
  await page.goto(`${app.baseUrl}/track`);
  await page.locator('[data-slot="activities-view"] [data-activity-id]').first().waitFor();
}

const row = (name: string) =>
  page.locator('[data-slot="activities-view"] [data-activity-id]', { hasText: name }).first();

async function runningNames(): Promise<string[]> {
  return page
    .locator('[data-slot="activities-view"] [data-running="true"]')
    .evaluateAll((rows) =>
      [...new Set(rows.map((element) => element.getAttribute('data-activity-id')))].map(String),
    );
}

describe.each(['alphabetical', 'areas', 'tree'])('the %s view', (view) => {
  it('shows the sample activities; a click starts, another switches, the running one stops', async () => {
    await open(view);
    await expect.poll(() => row('Reading').isVisible()).toBe(true);
    await expect.poll(() => row('Deep Work').isVisible()).toBe(true);
    const readingId = await row('Reading').getAttribute('data-activity-id');
    const workId = await row('Deep Work').getAttribute('data-activity-id');

    await row('Reading').click();
    await expect.poll(runningNames, { timeout: 10_000 }).toContain(readingId);
    if (view !== 'tree') await expect.poll(runningNames).toEqual([readingId]);

    await row('Deep Work').click();
    await expect.poll(runningNames, { timeout: 10_000 }).toContain(workId);
    await expect.poll(runningNames).not.toContain(readingId);

    // The running time moves on the screen once a second.
    const time = row('Deep Work').locator('[data-slot="tracked-time"], [data-slot="goal-pill"]');
    const before = await time
      .first()
      .textContent()
      .catch(() => '');
    await expect.poll(() => time.first().textContent(), { timeout: 5_000 }).not.toBe(before);

    await row('Deep Work').click();
    await expect.poll(runningNames, { timeout: 10_000 }).toEqual([]);
  });
});

describe('fullscreen', () => {
  it('covers the window, hides the sidebar, and switches panes by wheel past the threshold', async () => {
    await open('alphabetical');
    await page.getByTitle('Fullscreen').click();
    await expect
      .poll(() => page.evaluate(() => document.documentElement.dataset.fullscreen))
      .toBe('true');
    await expect.poll(() => page.getByTestId('desktop-sidebar').isVisible()).toBe(false);

    const strip = page.locator('[data-slot="fullscreen-strip"]');
    const layer = page.locator('[data-slot="fullscreen-layer"]');
    await layer.hover();
    await page.mouse.wheel(60, 0);
    await page.waitForTimeout(400);
    expect(await strip.getAttribute('data-pane')).toBe('tracking');

    await page.mouse.wheel(50, 0);
    await page.mouse.wheel(50, 0);
    await expect.poll(() => strip.getAttribute('data-pane')).toBe('history');

    await page.keyboard.press('ArrowLeft');
    await expect.poll(() => strip.getAttribute('data-pane')).toBe('tracking');

    await page.keyboard.press('Escape');
    await expect
      .poll(() => page.evaluate(() => document.documentElement.dataset.fullscreen ?? null))
      .toBe(null);
    await expect.poll(() => page.getByTestId('desktop-sidebar').isVisible()).toBe(true);
  });

  it('the exit button on the history pane leads to "/history"', async () => {
    await open('tree');
    await page.getByTitle('Fullscreen').click();
    await page.locator('[aria-label="Show history"]').click();
    await expect
      .poll(() => page.locator('[data-slot="fullscreen-strip"]').getAttribute('data-pane'))
      .toBe('history');
    await page.getByTitle('Exit fullscreen').click();
    await expect.poll(() => new URL(page.url()).pathname).toBe('/history');
  });
});

describe('screenshots', () => {
  it('each list view in both themes at 800 and 1,400 px', async () => {
    for (const theme of ['light', 'dark']) {
      for (const view of ['areas', 'alphabetical', 'tree']) {
        await open(view, { theme });
        for (const width of [800, 1400]) {
          await page.setViewportSize({ width, height: 900 });
          await page.waitForTimeout(150);
          await page.screenshot({ path: `${SHOTS_DIR}/track-${view}-${theme}-${width}.png` });
        }
      }
    }
    await page.setViewportSize({ width: 1200, height: 800 });
  }, 90_000);
});
