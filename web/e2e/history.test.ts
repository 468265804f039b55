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
const SHOTS_DIR = process.env.HISTORY_SHOTS_DIR ?? '/tmp';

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

interface Entry {
  id: number;
  activity_id: number;
  activity_name: string;
  start_time: string;
  end_time: string | null;
}

/** Calls the service as this account, from Node. */
async function api<T>(path: string, init: RequestInit = {}): Promise<T> {
  const response = await fetch(`${app.baseUrl}/api/${path}`, {
    ...init,
    headers: {
      'Content-Type': 'application/json',
      Authorization: `Bearer ${session.access}`,
      ...init.headers,
    },
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${path}: ${response.status} ${text}`);
  return (text === '' ? null : JSON.parse(text)) as T;
}

/** A day key some days back, in the page's zone (the account's zone is UTC, and so is the browser's). */
function dayKey(daysBack: number): string {
  const date = new Date();
  date.setUTCDate(date.getUTCDate() - daysBack);
  return date.toISOString().slice(0, 10);
}

const at = (day: string, time: string) => `${day}T${time}:00.000Z`;

async function activities(): Promise<{ id: number; name: string; trackable: boolean }[]> {
  const body = await api<
    | { id: number; name: string; trackable: boolean }[]
    | { results: { id: number; name: string; trackable: boolean }[] }
  >('activities/');
  const list = Array.isArray(body) ? body : body.results;
  return list.filter((activity) => activity.trackable);
}

async function addEntry(activityId: number, start: string, end: string): Promise<Entry> {
  const change = await api<{ entry: Entry }>('time-tracking/create-entry/', {
    method: 'POST',
    body: JSON.stringify({ activity_id: activityId, start_time: start, end_time: end }),
  });
  return change.entry;
}

async function entriesOf(day: string): Promise<Entry[]> {
  return api<Entry[]>(`time-tracking/entries/by-date/?date=${day}`);
}

async function clearDay(day: string): Promise<void> {
  for (const entry of await entriesOf(day)) {
    await api(`time-tracking/entries/${entry.id}/`, { method: 'DELETE' });
  }
}

async function openHistory(target: Page, query: string, theme?: 'dark' | 'light') {
  await storeSession(target, app.baseUrl, session);
  if (theme) await target.evaluate((value) => window.localStorage.setItem('theme', value), theme);
  await target.goto(`${app.baseUrl}/history${query}`);
  await target.getByTestId('time-tracking-content').waitFor();
}

const timeline = (target: Page = page) => target.locator('[data-slot="day-timeline"]');
const block = (id: number, target: Page = page) =>
  timeline(target).locator(`[data-entry-id="${id}"]`);

/** Presses a handle and moves it by `dy` pixels in `steps` small steps, as a hand would. */
async function pressAndMove(handle: ReturnType<Page['locator']>, dy: number, steps: number) {
  const box = await handle.boundingBox();
  if (!box) throw new Error('the handle is not on screen');
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let step = 1; step <= steps; step += 1) {
    await page.mouse.move(x, y + (dy * step) / steps);
    await page.waitForTimeout(30);
  }
}

/** Drags a handle by `dy` pixels with the mouse and lets go. */
async function dragHandle(handle: ReturnType<Page['locator']>, dy: number) {
  await handle.scrollIntoViewIfNeeded();
  await pressAndMove(handle, dy, 6);
  await page.mouse.up();
}

/**
 * After a drop the page asks the service for the tracking state again; the test waits for that
 * answer, so the session is not cleared under a request still on its way.
 */
function trackingRefreshed(target: Page = page) {
  return target.waitForResponse(
    (response) =>
      response.url().includes('time-tracking/current/') && response.request().method() === 'GET',
  );
}

function seconds(text: string | null): number {
  if (!text || text.trim() === '—') return 0;
  let total = 0;
  for (const [, value, unit] of text.matchAll(/(\d+)([hms])/g)) {
    total += Number(value) * (unit === 'h' ? 3600 : unit === 'm' ? 60 : 1);
  }
  return total;
}

describe('the day timeline', () => {
  it('drags a free end and a seam; the service holds the new times', async () => {
    const day = dayKey(1);
    await clearDay(day);
    const [first, second] = await activities();
    if (!first || !second) throw new Error('the sample account needs two activities');
    const free = await addEntry(first.id, at(day, '08:00'), at(day, '09:00'));
    const lower = await addEntry(second.id, at(day, '12:00'), at(day, '13:00'));
    const upper = await addEntry(first.id, at(day, '13:00'), at(day, '14:00'));

    await openHistory(page, `?date=${day}`);
    await block(free.id).waitFor();
    await expect
      .poll(() => timeline().locator('[data-slot="timeline-count"]').textContent())
      .toBe('3 entries • Drag to adjust');

    // Up 60 px: the end moves 30 minutes later.
    await dragHandle(block(free.id).locator('[data-handle="top"]'), -60);
    await expect
      .poll(async () => (await entriesOf(day)).find((e) => e.id === free.id)?.end_time)
      .toMatch(/T09:30:00/);

    // The seam between the two afternoon entries moves both of them.
    const seam = timeline().locator('[data-slot="timeline-seam"] [data-handle]');
    await dragHandle(seam, -60);
    await expect
      .poll(async () => (await entriesOf(day)).find((e) => e.id === lower.id)?.end_time)
      .toMatch(/T13:30:00/);
    expect((await entriesOf(day)).find((e) => e.id === upper.id)?.start_time).toMatch(/T13:30:00/);
    await expect.poll(() => block(upper.id).textContent()).toContain('30m 0s');
  });

  it('a long day shows its top at once without the page jumping, and "Edit in day view" finds its oldest entry', async () => {
    const day = dayKey(3);
    await clearDay(day);
    const [first, second] = await activities();
    if (!first || !second) throw new Error('the sample account needs two activities');
    // Sixty entries of four minutes from 06:00, every third followed by a two-minute gap.
    const added: Entry[] = [];
    let minute = 6 * 60;
    for (let i = 0; i < 60; i += 1) {
      const time = (m: number) =>
        `${String(Math.floor(m / 60)).padStart(2, '0')}:${String(m % 60).padStart(2, '0')}`;
      const activity = i % 2 === 0 ? first : second;
      added.push(await addEntry(activity.id, at(day, time(minute)), at(day, time(minute + 4))));
      minute += 4 + (i % 3 === 0 ? 2 : 0);
    }
    const oldest = added[0] as Entry;

    // Each frame until no filler is left: how many blocks stand, and how tall the list is.
    await page.addInitScript(() => {
      const seen: [number, number][] = [];
      (window as unknown as { timelineFrames: typeof seen }).timelineFrames = seen;
      const watch = () =>
        requestAnimationFrame(() => {
          const items = document.querySelector('[data-slot="timeline-items"]');
          if (items) {
            const count = items.querySelectorAll('[data-entry-id]').length;
            seen.push([count, items.getBoundingClientRect().height]);
          }
          if (!items || items.querySelector('[data-slot="timeline-pending"]')) watch();
        });
      watch();
    });
    await openHistory(page, `?date=${day}`);
    await expect.poll(() => timeline().locator('[data-entry-id]').count()).toBe(60);
    const frames = await page.evaluate(
      () => (window as unknown as { timelineFrames: [number, number][] }).timelineFrames,
    );
    const [, height] = frames.at(-1) ?? [0, 0];
    expect(frames.some(([count]) => count < 60)).toBe(true);
    expect(frames.every(([, h]) => Math.abs(h - height) < 1)).toBe(true);

    // From the week, back to the day at the oldest entry: it is scrolled to and flashes.
    await page.goto(`${app.baseUrl}/history?mode=week&date=${day}`);
    const row = page.locator(`[data-slot="history-entry"][data-entry-id="${oldest.id}"]`);
    await row.getByRole('button', { name: 'Edit in day view' }).click();
    await expect.poll(() => new URL(page.url()).searchParams.get('mode')).toBeNull();
    const target = block(oldest.id);
    await expect
      .poll(() => target.evaluate((element) => element.classList.contains('timeline-flash')))
      .toBe(true);
    await expect
      .poll(() =>
        target.evaluate((element) => {
          const box = element.getBoundingClientRect();
          return box.top >= 0 && box.bottom <= window.innerHeight;
        }),
      )
      .toBe(true);
  }, 60_000);

  it('a just-stopped entry can have its end dragged', async () => {
    const [first] = await activities();
    if (!first) throw new Error('no activity');
    await api('time-tracking/start/', {
      method: 'POST',
      body: JSON.stringify({ activity_id: first.id }),
    });
    await new Promise((resolve) => setTimeout(resolve, 1_200));
    await api('time-tracking/stop/', { method: 'POST' });
    const stopped = (await entriesOf(dayKey(0))).find(
      (entry) => entry.end_time !== null && entry.activity_id === first.id,
    );
    if (!stopped) throw new Error('the stopped entry is missing');

    await openHistory(page, '');
    await block(stopped.id).waitFor();
    await expect.poll(() => block(stopped.id).locator('[data-handle="top"]').count()).toBe(1);
  });

  it('replace, split, delete and add from the menus; another page of the account follows live', async () => {
    const day = dayKey(2);
    await clearDay(day);
    const [first, second] = await activities();
    if (!first || !second) throw new Error('the sample account needs two activities');

    const other = await app.browser.context.newPage();
    await openHistory(page, `?date=${day}`);
    await openHistory(other, `?date=${day}`);
    const countOn = (target: Page) =>
      timeline(target)
        .locator('[data-slot="timeline-count"]')
        .textContent()
        .catch(() => null);

    // Add: the empty day offers the dialog.
    await timeline().getByRole('button', { name: 'Add Entry' }).click();
    const dialog = page.locator('[data-slot="dialog-content"]');
    await dialog.getByRole('combobox').click();
    await page.getByRole('option', { name: first.name }).click();
    await dialog.getByRole('button', { name: 'Add Entry' }).click();
    await expect.poll(() => countOn(page)).toBe('1 entry • Drag to adjust');
    await expect.poll(() => countOn(other), { timeout: 15_000 }).toBe('1 entry • Drag to adjust');
    const [added] = await entriesOf(day);
    if (!added) throw new Error('the entry was not added');
    expect(added.start_time).toMatch(/T09:00:00/);
    expect(added.end_time).toMatch(/T10:00:00/);

    // Replace the activity.
    await block(added.id)
      .getByRole('button', { name: /^Actions for/ })
      .click();
    await page.getByRole('menuitem', { name: 'Replace Activity' }).click();
    await dialog.getByRole('combobox').click();
    await page.getByRole('option', { name: second.name }).click();
    await dialog.getByRole('button', { name: 'Replace' }).click();
    await expect.poll(() => block(added.id).textContent()).toContain(second.name);
    await expect
      .poll(() => block(added.id, other).textContent(), { timeout: 15_000 })
      .toContain(second.name);

    // Split it in two halves, the second half back to the first activity.
    await block(added.id)
      .getByRole('button', { name: /^Actions for/ })
      .click();
    await page.getByRole('menuitem', { name: 'Split Entry' }).click();
    await dialog.getByRole('combobox').click();
    await page.getByRole('option', { name: first.name }).click();
    await dialog.getByRole('button', { name: 'Split Entry' }).click();
    await expect.poll(() => countOn(page)).toBe('2 entries • Drag to adjust');
    await expect.poll(() => countOn(other), { timeout: 15_000 }).toBe('2 entries • Drag to adjust');
    const parts = await entriesOf(day);
    expect(parts.map((entry) => entry.activity_name).sort()).toEqual(
      [first.name, second.name].sort(),
    );

    // Delete the first part.
    await block(added.id)
      .getByRole('button', { name: /^Actions for/ })
      .click();
    await page.getByRole('menuitem', { name: 'Delete Entry' }).click();
    await dialog.getByRole('button', { name: 'Delete Entry' }).click();
    await expect.poll(() => countOn(page)).toBe('1 entry • Drag to adjust');
    await expect.poll(() => countOn(other), { timeout: 15_000 }).toBe('1 entry • Drag to adjust');
    expect(await entriesOf(day)).toHaveLength(1);
    await other.close();
  }, 90_000);

  it('a drag whose release never arrives puts the edge back, sends nothing, and the day stays usable', async () => {
    const day = dayKey(3);
    await clearDay(day);
    const [first] = await activities();
    if (!first) throw new Error('no activity');
    const entry = await addEntry(first.id, at(day, '08:00'), at(day, '09:00'));
    const sent: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('adjust-boundary')) sent.push(request.url());
    });
    await openHistory(page, `?date=${day}`);
    const handle = block(entry.id).locator('[data-handle="top"]');
    await handle.waitFor();

    const lost: [string, () => Promise<unknown>][] = [
      // The desktop takes the focus away (another window, a notification).
      [
        'the window loses focus',
        () => page.evaluate(() => window.dispatchEvent(new Event('blur'))),
      ],
      // The button came up outside the window: the next move arrives without it.
      [
        'the button comes up outside the window',
        () =>
          page.evaluate(() =>
            window.dispatchEvent(
              new PointerEvent('pointermove', {
                pointerType: 'mouse',
                buttons: 0,
                clientX: 10,
                clientY: 10,
              }),
            ),
          ),
      ],
    ];
    for (const [how, lose] of lost) {
      await pressAndMove(handle, -40, 4);
      await expect.poll(() => handle.getAttribute('data-look'), { message: how }).toBe('dragging');
      await lose();
      await expect.poll(() => handle.getAttribute('data-look'), { message: how }).toBe('idle');
      // A release that turns up late belongs to no drag.
      await page.mouse.up();
      await page.waitForTimeout(300);
      expect(sent, how).toEqual([]);
      expect(await block(entry.id).locator('[data-slot="entry-length"]').textContent()).toBe(
        '1h 0m 0s',
      );
    }
    expect((await entriesOf(day))[0]?.end_time).toMatch(/T09:00:00/);

    // The next drag works as ever.
    const refreshed = trackingRefreshed();
    await dragHandle(handle, -60);
    await expect.poll(async () => (await entriesOf(day))[0]?.end_time).toMatch(/T09:30:00/);
    await refreshed;
  });

  describe('by touch', () => {
    /** Emulated touch through the browser's own input pipeline, so it can scroll as a finger does. */
    async function touchScreen(target: Page) {
      const cdp = await target.context().newCDPSession(target);
      await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
      const send = (type: 'touchStart' | 'touchMove' | 'touchEnd', x: number, y: number) =>
        cdp.send('Input.dispatchTouchEvent', {
          type,
          touchPoints: type === 'touchEnd' ? [] : [{ x, y }],
        });
      return { send, detach: () => cdp.detach() };
    }

    async function scrolled(target: Page): Promise<number> {
      return target.evaluate(() => {
        let total = window.scrollY;
        let node = document.querySelector('[data-slot="day-timeline"]')?.parentElement ?? null;
        while (node) {
          total += node.scrollTop;
          node = node.parentElement;
        }
        return total;
      });
    }

    it('a long press on an end drags it; a quick swipe on the same handle scrolls instead', async () => {
      const day = dayKey(4);
      await clearDay(day);
      const [first, second] = await activities();
      if (!first || !second) throw new Error('the sample account needs two activities');
      // Enough of a day to scroll in a short window.
      const older = await addEntry(first.id, at(day, '06:00'), at(day, '07:00'));
      await addEntry(second.id, at(day, '09:00'), at(day, '10:00'));
      await addEntry(first.id, at(day, '12:00'), at(day, '13:00'));
      await addEntry(second.id, at(day, '15:00'), at(day, '16:00'));
      await page.setViewportSize({ width: 900, height: 420 });
      await openHistory(page, `?date=${day}`);
      const handle = block(older.id).locator('[data-handle="top"]');
      await handle.waitFor();
      await handle.scrollIntoViewIfNeeded();
      const touch = await touchScreen(page);

      // A quick swipe down: the page scrolls back and nothing is dragged.
      let box = await handle.boundingBox();
      if (!box) throw new Error('the handle is not on screen');
      const before = await scrolled(page);
      let x = box.x + box.width / 2;
      let y = box.y + box.height / 2;
      await touch.send('touchStart', x, y);
      for (let step = 1; step <= 6; step += 1) await touch.send('touchMove', x, y + step * 25);
      await touch.send('touchEnd', x, y + 150);
      await expect.poll(() => scrolled(page)).toBeLessThan(before);
      await page.waitForTimeout(300);
      expect(await handle.getAttribute('data-look')).toBe('idle');
      expect((await entriesOf(day)).find((e) => e.id === older.id)?.end_time).toMatch(/T07:00:00/);

      // Resting past the long press, then moving up 60 px: the end moves 30 minutes later.
      await handle.scrollIntoViewIfNeeded();
      box = await handle.boundingBox();
      if (!box) throw new Error('the handle is not on screen');
      x = box.x + box.width / 2;
      y = box.y + box.height / 2;
      await touch.send('touchStart', x, y);
      await page.waitForTimeout(400);
      await expect.poll(() => handle.getAttribute('data-look')).toBe('dragging');
      for (let step = 1; step <= 6; step += 1) {
        await touch.send('touchMove', x, y - step * 10);
        await page.waitForTimeout(30);
      }
      // Had the browser scrolled with these moves, it would have cancelled the pointer and the
      // drag would have sent nothing: the new end is the proof that the drag kept the touch.
      const refreshed = trackingRefreshed();
      await touch.send('touchEnd', x, y - 60);
      await expect
        .poll(async () => (await entriesOf(day)).find((e) => e.id === older.id)?.end_time)
        .toMatch(/T07:30:00/);
      await refreshed;
      await touch.detach();
    });
  });
});

describe('the history periods', () => {
  it('week, month and year totals equal the sum of their parts', async () => {
    const [first, second] = await activities();
    if (!first || !second) throw new Error('no activities');
    const day = dayKey(1);
    await clearDay(day);
    await addEntry(first.id, at(day, '06:00'), at(day, '06:45'));
    await addEntry(second.id, at(day, '07:00'), at(day, '07:20'));

    await openHistory(page, `?mode=week&date=${day}`);
    const week = page.locator('[data-slot="history-week"]');
    await week.waitFor();
    await expect.poll(() => week.getByText('Loading...').count()).toBe(0);
    const dayTotals = await week.locator('[data-slot="day-total"]').allTextContents();
    const weekTotal = await week.locator('[data-slot="period-total-value"]').textContent();
    expect(seconds(weekTotal)).toBe(dayTotals.reduce((sum, text) => sum + seconds(text), 0));
    expect(seconds(weekTotal)).toBeGreaterThanOrEqual(65 * 60);

    await page.goto(`${app.baseUrl}/history?mode=month&date=${day}`);
    const month = page.locator('[data-slot="history-month"]');
    await month.waitFor();
    await expect.poll(() => month.getByText('Loading...').count()).toBe(0);
    const sections = await month.locator('[data-slot="section-total"]').allTextContents();
    const monthTotal = await month.locator('[data-slot="period-total-value"]').textContent();
    expect(seconds(monthTotal)).toBe(sections.reduce((sum, text) => sum + seconds(text), 0));

    await page.evaluate(() => window.localStorage.setItem('yearly-group-mode', 'month'));
    await page.goto(`${app.baseUrl}/history?mode=year&date=${day}`);
    const year = page.locator('[data-slot="history-year"]');
    await year.waitFor();
    await expect.poll(() => year.getByText('Loading...').count()).toBe(0);
    await expect
      .poll(() => year.locator('[data-slot="period-total-value"]').textContent())
      .not.toBe('…');
    const months = await year.locator('[data-slot="section-total"]').allTextContents();
    const yearTotal = await year.locator('[data-slot="period-total-value"]').textContent();
    expect(seconds(yearTotal)).toBe(months.reduce((sum, text) => sum + seconds(text), 0));
  }, 60_000);

  it('the address follows the mode and the date; a future or broken date shows today', async () => {
    await openHistory(page, '?date=2999-01-01');
    await timeline().waitFor();
    expect(await timeline().getAttribute('data-day')).toBe(dayKey(0));

    // An unknown mode falls back to the stored one, which is still the day's here.
    await page.goto(`${app.baseUrl}/history?date=2025-02-30&mode=decade`);
    await timeline().waitFor();
    expect(await timeline().getAttribute('data-day')).toBe(dayKey(0));

    await page.getByRole('button', { name: 'Previous' }).click();
    await expect.poll(() => page.url()).toContain(`/history?date=${dayKey(1)}`);
    await page.getByRole('button', { name: 'Day', exact: true }).click();
    await page.getByRole('menuitemradio', { name: 'Week' }).click();
    await expect.poll(() => page.url()).toContain('mode=week');
  }, 60_000);

  // The address of a day carries no mode, so Back to it must bring the day view back.
  it('back from week mode to a day address shows the day again', async () => {
    await openHistory(page, `?date=${dayKey(1)}`);
    await timeline().waitFor();
    await page.getByRole('button', { name: 'Day', exact: true }).click();
    await page.getByRole('menuitemradio', { name: 'Week' }).click();
    await expect.poll(() => page.url()).toContain('mode=week');
    await page.goBack();
    await expect.poll(() => page.url()).toContain(`/history?date=${dayKey(1)}`);
    await expect.poll(() => timeline().getAttribute('data-day')).toBe(dayKey(1));
  });

  it('"/track?fullscreen=history" shows today\'s timeline in the history pane', async () => {
    await openHistory(page, '');
    await timeline().waitFor();
    await page.getByRole('button', { name: 'Fullscreen' }).click();
    await expect.poll(() => new URL(page.url()).pathname).toBe('/track');
    const pane = page.locator('[data-pane-name="history"] [data-slot="day-timeline"]');
    await pane.waitFor();
    expect(await pane.getAttribute('data-day')).toBe(dayKey(0));
    // The pane never writes a history address of its own.
    expect(new URL(page.url()).pathname).toBe('/track');
  });
});

describe('screenshots', () => {
  it.each(['light', 'dark'] as const)('day, week and year views in the %s theme', async (theme) => {
    const [first, second] = await activities();
    if (!first || !second) throw new Error('no activities');
    const day = dayKey(1);
    await clearDay(day);
    await addEntry(first.id, at(day, '08:00'), at(day, '09:10'));
    await addEntry(second.id, at(day, '09:10'), at(day, '10:00'));
    await addEntry(first.id, at(day, '11:00'), at(day, '11:25'));
    await page.setViewportSize({ width: 1280, height: 900 });
    await openHistory(page, `?date=${day}`, theme);
    await timeline().locator('[data-entry-id]').first().waitFor();
    await page.screenshot({ path: `${SHOTS_DIR}/history-day-${theme}.png` });
    await page.goto(`${app.baseUrl}/history?mode=week&date=${day}`);
    await page.locator('[data-slot="history-week"]').waitFor();
    await expect.poll(() => page.getByText('Loading...').count()).toBe(0);
    await page.screenshot({ path: `${SHOTS_DIR}/history-week-${theme}.png` });
    await page.goto(`${app.baseUrl}/history?mode=year&date=${day}`);
    await page.locator('[data-slot="history-year"]').waitFor();
    await expect.poll(() => page.getByText('Loading...').count()).toBe(0);
    await page.screenshot({ path: `${SHOTS_DIR}/history-year-${theme}.png` });
  });
});
