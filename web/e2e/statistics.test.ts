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
const SHOTS_DIR = process.env.STATISTICS_SHOTS_DIR ?? '/tmp';

const DAY_MS = 86_400_000;
const MINUTE_MS = 60_000;

let app: RunningApp;
let page: Page;
let session: Session;
let problems: string[];

/** A Wednesday five weeks back, far from the sample entries of the last week. */
function seedDay(): Date {
  const today = new Date(new Date().toISOString().slice(0, 10) + 'T00:00:00Z');
  const back = new Date(today.getTime() - 35 * DAY_MS);
  const shift = (back.getUTCDay() - 3 + 7) % 7;
  return new Date(back.getTime() - shift * DAY_MS);
}

const dayKey = (date: Date) => date.toISOString().slice(0, 10);

interface Seeded {
  day: string;
  split: number;
  solo: number;
}

async function api(path: string, body?: unknown, method = body === undefined ? 'GET' : 'POST') {
  const response = await fetch(`${app.baseUrl}/api/${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${session.access}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
  return text === '' ? null : (JSON.parse(text) as Record<string, unknown>);
}

async function entry(activity: number, start: Date, minutes: number) {
  await api('time-tracking/create-entry/', {
    activity_id: activity,
    start_time: start.toISOString(),
    end_time: new Date(start.getTime() + minutes * MINUTE_MS).toISOString(),
  });
}

/**
 * Two areas, an activity split 60/40 between them and one with a weekly goal; on the seeded
 * Wednesday 2h of the split one and 45m of the other, and 30m more of it on the Thursday.
 */
async function seed(): Promise<Seeded> {
  const red = (await api('areas/', { name: 'Red Area', color: '#ef4444' })) as { id: number };
  const green = (await api('areas/', { name: 'Green Area', color: '#22c55e' })) as { id: number };
  const base = { icon: null, icon_color: null, parent_id: null, trackable: true };
  const split = (await api('activities/', {
    ...base,
    name: 'Split Work',
    assignments: [
      { area_id: red.id, percentage: 60 },
      { area_id: green.id, percentage: 40 },
    ],
    goal: null,
  })) as { id: number };
  const solo = (await api('activities/', {
    ...base,
    name: 'Solo Study',
    assignments: [],
    goal: { goalType: 'minimum', targetMinutes: 300, periodType: 'weekly' },
  })) as { id: number };
  const day = seedDay();
  await entry(split.id, new Date(day.getTime() + 9 * 60 * MINUTE_MS), 120);
  await entry(solo.id, new Date(day.getTime() + 12 * 60 * MINUTE_MS), 45);
  await entry(solo.id, new Date(day.getTime() + DAY_MS + 8 * 60 * MINUTE_MS), 30);
  return { day: dayKey(day), split: split.id, solo: solo.id };
}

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

async function open(path: string, settings: Record<string, string> = {}) {
  await storeSession(page, app.baseUrl, session);
  await page.evaluate((settings) => {
    for (const [key, value] of Object.entries(settings)) window.localStorage.setItem(key, value);
  }, settings);
  await page.goto(`${app.baseUrl}${path}`);
}

const statsRow = (name: string) => page.getByTestId('stats-row').filter({ hasText: name }).first();

async function rowDuration(name: string): Promise<string | null> {
  return statsRow(name).locator('[data-slot="duration"]').textContent();
}

describe('statistics against the service', () => {
  it('a day and its week equal the sum of their entries; by area a 60/40 split divides the time', async () => {
    const seeded = await seed();
    await open(`/statistics?period=day&date=${seeded.day}`);
    await statsRow('Split Work').waitFor();
    expect(await rowDuration('Split Work')).toBe('2h');
    expect(await rowDuration('Solo Study')).toBe('45m');
    await expect.poll(() => page.getByTestId('stats-total').textContent()).toMatch(/^2h 45m/);
    // A past day: its share is of 24 hours.
    expect(await page.getByTestId('stats-total').textContent()).toContain('of 24h');

    await page.getByRole('button', { name: 'Day', exact: true }).click();
    await page.getByRole('menuitemradio', { name: 'Week' }).click();
    await expect.poll(() => rowDuration('Solo Study')).toBe('1h 15m');
    expect(await rowDuration('Split Work')).toBe('2h');
    await expect.poll(() => page.getByTestId('stats-total').textContent()).toMatch(/^3h 15m/);

    await page.getByRole('button', { name: 'Area', exact: true }).click();
    await expect.poll(() => rowDuration('Red Area')).toBe('1h 12m');
    expect(await rowDuration('Green Area')).toBe('48m');
    expect(await page.getByRole('heading', { name: 'Areas' }).count()).toBe(1);
  });

  it('opens the history of a row, zooms and pages; the tree sums a parent', async () => {
    const seeded = await seed();
    await api(`activities/${seeded.solo}/`, { parent_id: seeded.split }, 'PATCH');
    await open(`/statistics?period=week&date=${seeded.day}`, {
      'statistics-activity-view-mode': 'tree',
    });
    await statsRow('Split Work').waitFor();
    expect(await statsRow('Split Work').textContent()).toContain('(2h own)');
    expect(await rowDuration('Split Work')).toBe('3h 15m');
    await page.screenshot({ path: `${SHOTS_DIR}/statistics-tree-light.png`, fullPage: true });

    await statsRow('Solo Study').click();
    const dialog = page.getByTestId('history-dialog');
    const chart = dialog.getByTestId('history-chart');
    await expect.poll(() => chart.getAttribute('data-points')).toBe('30');
    // A weekly goal judges weeks, not days: the badge comes with them.
    expect(await dialog.getByTestId('goal-badge').count()).toBe(0);
    // Weeks: the seeded week has 1h 15m against a goal of 5h, a red dot.
    await dialog.getByRole('button', { name: 'Weeks' }).click();
    await expect.poll(() => chart.getAttribute('data-points')).toBe('12');
    await expect.poll(() => dialog.getByTestId('goal-badge').textContent()).toBe('Min');
    await expect.poll(() => chart.locator('circle[data-met="false"]').count()).toBeGreaterThan(0);
    await dialog.getByRole('button', { name: 'Zoom out (show more periods)' }).click();
    await expect.poll(() => chart.getAttribute('data-points')).toBe('16');
    const zoomIn = dialog.getByRole('button', { name: 'Zoom in (show fewer periods)' });
    for (const count of ['12', '8', '4']) {
      await zoomIn.click();
      await expect.poll(() => chart.getAttribute('data-points')).toBe(count);
    }
    expect(await zoomIn.isDisabled()).toBe(true);
    await dialog.getByRole('button', { name: 'Show older periods' }).click();
    await expect
      .poll(() => dialog.getByRole('button', { name: 'Show newer periods' }).isEnabled())
      .toBe(true);
    await page.screenshot({ path: `${SHOTS_DIR}/statistics-history-light.png` });
  });

  it('a tap selects the slice under the finger; the same slice or a far tap clears it', async () => {
    const seeded = await seed();
    await open(`/statistics?period=day&date=${seeded.day}`);
    const pie = page.getByTestId('stats-distribution').locator('[data-slice="Split Work"]');
    await pie.waitFor();
    const box = await page
      .getByTestId('stats-distribution')
      .locator('[data-slot="pie"]')
      .boundingBox();
    if (!box) throw new Error('the pie is not on screen');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    // Split Work (2h) takes the first 262 degrees counter-clockwise from three o'clock, Solo
    // Study (45m) the rest.
    const tap = async (degrees: number, distance = 50) => {
      const radians = (degrees * Math.PI) / 180;
      const x = box.x + box.width / 2 + Math.cos(radians) * distance;
      const y = box.y + box.height / 2 - Math.sin(radians) * distance;
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    };
    const selected = () =>
      page
        .getByTestId('stats-distribution')
        .locator('[data-active="true"]')
        .getAttribute('data-slice', { timeout: 1_000 })
        .catch(() => null);

    await tap(90);
    await expect.poll(selected).toBe('Split Work');
    await tap(300);
    await expect.poll(selected).toBe('Solo Study');
    await tap(300);
    await expect.poll(selected).toBeNull();
    await tap(90);
    await expect.poll(selected).toBe('Split Work');
    await tap(180, 130);
    await expect.poll(selected).toBeNull();
    await cdp.detach();
  });

  it('the last step of the onboarding tour ends onboarding and leads to the profile', async () => {
    session = await createAccount(app.baseUrl, { onboarding_completed: false });
    await open('/statistics?tour=onboarding&offset=9&total=10');
    const tour = page.getByTestId('guided-tour');
    await tour.getByText("You're All Set!").waitFor();
    await tour.getByRole('button', { name: 'Go to Profile' }).click();
    await expect
      .poll(() => new URL(page.url()).pathname, { timeout: 10_000 })
      .not.toBe('/statistics');
    const profile = (await api('auth/profile/')) as { user: { onboarding_completed: boolean } };
    expect(profile.user.onboarding_completed).toBe(true);
  });
});

describe('the plans against the service', () => {
  it('a click on a weekly row starts that activity, and the track screen shows it running', async () => {
    await seed();
    await open('/weekly');
    const row = page.getByTestId('plan-row').filter({ hasText: 'Solo Study' });
    await row.waitFor();
    expect(await row.locator('[data-slot="goal-chip"]').textContent()).toBe('5h');
    await row.click();
    await expect.poll(() => row.getAttribute('data-running'), { timeout: 10_000 }).toBe('true');
    const id = await row.getAttribute('data-activity-id');

    await page.getByRole('link', { name: 'Track' }).first().click();
    await page.waitForURL((url) => url.pathname === '/track');
    const running = page.locator(
      `[data-slot="activities-view"] [data-activity-id="${id}"][data-running="true"]`,
    );
    await expect.poll(() => running.count(), { timeout: 10_000 }).toBeGreaterThan(0);
  });

  it('steps through weeks and months with their headers', async () => {
    await open('/monthly?date=2028-02-10');
    await expect
      .poll(() => page.getByText('How your month is allocated (29 days, 696 hours)').count())
      .toBe(1);
    await open('/weekly?date=2026-01-11');
    const title = page.getByTestId('plan-title');
    await expect.poll(() => title.textContent()).toMatch(/^Week \d+$/);
    const first = await title.textContent();
    await page.getByRole('button', { name: 'Next' }).click();
    await expect.poll(() => title.textContent()).not.toBe(first);
    await page.getByRole('button', { name: 'This Week' }).click();
    await expect
      .poll(() => page.getByRole('button', { name: 'This Week' }).isDisabled())
      .toBe(true);
  });
});

describe('screenshots', () => {
  it('statistics and the weekly plan in both themes', async () => {
    const seeded = await seed();
    for (const theme of ['light', 'dark']) {
      await open(`/statistics?period=week&date=${seeded.day}`, { theme });
      await statsRow('Split Work').waitFor();
      await page.getByTestId('stats-distribution').locator('[data-slice="Split Work"]').hover();
      await page.screenshot({ path: `${SHOTS_DIR}/statistics-pie-${theme}.png`, fullPage: true });
      await statsRow('Solo Study').click();
      await page.getByTestId('history-chart').locator('circle').first().waitFor();
      await page.screenshot({ path: `${SHOTS_DIR}/statistics-history-${theme}.png` });
      await open('/weekly', { theme });
      await page.getByTestId('plan-row').first().waitFor();
      await page.getByTestId('plan-pie').locator('path').first().waitFor();
      await page.screenshot({ path: `${SHOTS_DIR}/weekly-${theme}.png`, fullPage: true });
    }
  }, 90_000);
});
