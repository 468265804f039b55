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
import { trackFromPage } from './support/tracking';

// Screenshots are for looking at, not for the repository.
const SHOTS_DIR = process.env.ACTIVITIES_SHOTS_DIR ?? '/tmp';

let app: RunningApp;
let page: Page;
let session: Session;
let problems: string[];

interface ActivityRecord {
  id: number;
  name: string;
  parent_id: number | null;
  order: number;
  goal: unknown;
  assignments: { area_id: number; percentage: number }[];
}

beforeAll(async () => {
  app = await startApp();
});

afterAll(async () => {
  await app?.stop();
});

beforeEach(async () => {
  session = await createAccount(app.baseUrl, { activity_form_tour_completed: true });
  page = await app.browser.context.newPage();
  problems = recordPageProblems(page);
});

afterEach(async () => {
  expect(await endPage(page, problems)).toEqual([]);
});

async function api<T>(path: string): Promise<T> {
  const response = await fetch(`${app.baseUrl}/api/${path}`, {
    headers: { Authorization: `Bearer ${session.access}` },
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`GET ${path}: ${response.status} ${text}`);
  return JSON.parse(text) as T;
}

const activityList = () => api<ActivityRecord[]>('activities/');

async function open(settings: Record<string, string> = {}) {
  await storeSession(page, app.baseUrl, session);
  await page.evaluate((entries) => {
    for (const [key, value] of Object.entries(entries)) window.localStorage.setItem(key, value);
  }, settings);
  await page.goto(`${app.baseUrl}/settings/activities`);
  await tree().locator('[data-activity-id]').first().waitFor();
}

const tree = () => page.locator('[data-slot="activity-tree"]');
const row = (name: string) =>
  tree().locator('li[data-activity-id]', {
    has: page.locator('[data-slot="activity-name"]', { hasText: new RegExp(`^${name}$`) }),
  });

/** Rows as "depth name", in screen order. */
function rows(): Promise<string[]> {
  return tree()
    .locator('li[data-activity-id]')
    .evaluateAll((items) =>
      items.map(
        (item) =>
          `${(item as HTMLElement).dataset.depth} ${item.querySelector('[data-slot="activity-name"]')?.textContent ?? '(slot)'}`,
      ),
    );
}

async function menu(name: string, item: 'Add Child' | 'Edit' | 'Delete') {
  await row(name)
    .getByRole('button', { name: `Actions for ${name}` })
    .click();
  await page.getByRole('menuitem', { name: item }).click();
}

/** Drags a row's handle by (dx, dy) in small steps, as a hand would. */
async function dragHandle(name: string, dx: number, dy: number) {
  const handle = row(name).locator('[data-drag-handle]');
  const box = await handle.boundingBox();
  if (!box) throw new Error(`no handle for ${name}`);
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let step = 1; step <= 12; step += 1) {
    await page.mouse.move(x + (dx * step) / 12, y + (dy * step) / 12);
  }
  await page.waitForTimeout(100);
  await page.mouse.up();
}

describe('the activity tree', () => {
  it('shows the sample tree with goal chips and nested rows', async () => {
    await open();
    expect(await rows()).toEqual([
      '0 Deep Work',
      '0 Meetings',
      '0 Exercise',
      '0 Reading',
      '0 Family Time',
      '0 Hobbies',
      '1 Guitar',
    ]);
    await expect
      .poll(() => row('Exercise').locator('[data-slot="goal-chip"]').textContent())
      .toBe('Min 2h 15m/week (MON/WED/FRI)');
    await expect
      .poll(() => row('Guitar').locator('[data-slot="goal-chip"]').textContent())
      .toBe('Target 20m/weekend');
    await expect
      .poll(() => row('Reading').locator('[data-slot="area-split-ring"]').count())
      .toBe(1);

    await row('Hobbies').getByRole('button', { name: 'Collapse Hobbies' }).click();
    await expect.poll(rows).not.toContain('1 Guitar');
    await row('Hobbies').getByRole('button', { name: 'Expand Hobbies' }).click();
    await expect.poll(rows).toContain('1 Guitar');
  });

  it('creates an activity with a goal and two areas, which then shows on the track screen', async () => {
    await open();
    await page.getByTestId('add-activity-button').click();
    const form = page.locator('[data-slot="activity-form"]');
    await form.getByLabel('Activity Name').fill('Play Tennis');
    // The area section is open for a new activity.
    await form.getByRole('button', { name: 'Add Area' }).click();
    await form.getByRole('button', { name: 'Add Area' }).click();
    await expect.poll(() => form.locator('[data-slot="area-row"]').count()).toBe(2);
    const first = form.getByLabel('Percentage of area 1');
    await first.fill('');
    await first.pressSequentially('70');
    await first.blur();
    await expect.poll(() => form.getByLabel('Percentage of area 2').inputValue()).toBe('30');

    await form.getByRole('switch', { name: 'Time Goal' }).click();
    await form.getByRole('button', { name: 'Target: 1 hour more' }).click();
    await form.getByRole('button', { name: 'Target: 10 minutes more' }).click();
    await form.getByTestId('activity-form-submit').click();
    await expect.poll(() => form.count()).toBe(0);
    await expect.poll(() => row('Play Tennis').count()).toBe(1);
    await expect
      .poll(() => row('Play Tennis').locator('[data-slot="goal-chip"]').textContent())
      .toBe('Min 1h 10m/day');

    const saved = (await activityList()).find((item) => item.name === 'Play Tennis');
    expect(saved?.goal).toEqual({ goalType: 'minimum', targetMinutes: 70, periodType: 'daily' });
    expect(saved?.assignments.map((assignment) => assignment.percentage)).toEqual([70, 30]);

    await page.goto(`${app.baseUrl}/track`);
    await page.evaluate(() => window.localStorage.setItem('activities-view-mode', 'tiles'));
    await page.reload();
    await expect
      .poll(() => page.locator('[data-activity-id][title="Play Tennis"]').count())
      .toBe(1);
  });

  it('refuses an empty and a 201-character name without sending anything', async () => {
    await open();
    await page.getByTestId('add-activity-button').click();
    const form = page.locator('[data-slot="activity-form"]');
    const posts: string[] = [];
    page.on('request', (request) => {
      if (request.method() === 'POST' && request.url().endsWith('/api/activities/')) {
        posts.push(request.url());
      }
    });
    await form.getByTestId('activity-form-submit').click();
    await expect.poll(() => form.getByRole('alert').first().textContent()).toBe('Name is required');
    await form.getByLabel('Activity Name').fill('x'.repeat(201));
    await form.getByTestId('activity-form-submit').click();
    await expect
      .poll(() => form.getByRole('alert').first().textContent())
      .toBe('Name must be at most 200 characters (it has 201)');
    expect(posts).toEqual([]);
  });

  it('nests a row by dragging it right under its neighbour, and the nesting survives a reload', async () => {
    await open();
    // Meetings goes 60 px right under Deep Work: one level deeper, a child of Deep Work.
    await dragHandle('Meetings', 60, 0);
    await expect.poll(rows).toContain('1 Meetings');
    const deepWork = (await activityList()).find((item) => item.name === 'Deep Work');
    await expect
      .poll(async () => (await activityList()).find((item) => item.name === 'Meetings')?.parent_id)
      .toBe(deepWork?.id);
    await page.reload();
    await tree().locator('[data-activity-id]').first().waitFor();
    expect((await rows()).slice(0, 3)).toEqual(['0 Deep Work', '1 Meetings', '0 Exercise']);
  });

  it('reorders with the keyboard: Space picks up, arrows move, Space drops', async () => {
    await open();
    await row('Reading').locator('[data-drag-handle]').focus();
    // One key at a time, as a person presses them.
    for (const key of ['Space', 'ArrowUp', 'ArrowUp', 'Space']) {
      await page.keyboard.press(key);
      await page.waitForTimeout(120);
    }
    await expect
      .poll(async () => (await rows()).slice(0, 3))
      .toEqual(['0 Deep Work', '0 Reading', '0 Meetings']);
    await expect
      .poll(async () => (await activityList()).find((item) => item.name === 'Reading')?.order)
      .toBe(1);
  });

  it('Escape cancels a drag and puts collapsed rows away again', async () => {
    await open();
    await row('Hobbies').getByRole('button', { name: 'Collapse Hobbies' }).click();
    await expect.poll(rows).not.toContain('1 Guitar');
    const handle = row('Family Time').locator('[data-drag-handle]');
    const box = await handle.boundingBox();
    if (!box) throw new Error('no handle');
    await page.mouse.move(box.x + 5, box.y + 5);
    await page.mouse.down();
    await page.mouse.move(box.x + 5, box.y + 30, { steps: 5 });
    await expect.poll(rows).toContain('1 Guitar');
    await expect.poll(() => tree().locator('[data-slot="drop-placeholder"]').count()).toBe(1);
    await page.keyboard.press('Escape');
    await page.mouse.up();
    await expect.poll(rows).not.toContain('1 Guitar');
    expect(await rows()).toContain('0 Family Time');
  });

  it('deleting a parent moves its children up at once', async () => {
    await open();
    await menu('Hobbies', 'Delete');
    await expect.poll(() => row('Hobbies').count()).toBe(0);
    // Guitar is never hidden: it shows at the top level straight away.
    await expect.poll(rows).toContain('0 Guitar');
    const guitar = (await activityList()).find((item) => item.name === 'Guitar');
    expect(guitar?.parent_id).toBeNull();
  });

  it('deletes an activity with entries through the dialog while its timer runs', async () => {
    await open();
    const list = await activityList();
    const family = list.find((item) => item.name === 'Family Time');
    if (!family) throw new Error('no Family Time');
    await trackFromPage(page, 'start/', family.id);
    await expect.poll(() => page.getByTestId('tracking-dot').count()).toBe(1);

    await menu('Family Time', 'Delete');
    const dialog = page.getByTestId('delete-activity-dialog');
    await dialog.waitFor();
    expect(await dialog.textContent()).toMatch(/Activity "Family Time" has \d+ time entr(y|ies)\./);
    await dialog.getByRole('button', { name: 'Delete with Time Entries' }).click();
    await expect.poll(() => row('Family Time').count()).toBe(0);
    // The timer went with its activity.
    await expect.poll(() => page.getByTestId('tracking-dot').count()).toBe(0);
    const current = await fetch(`${app.baseUrl}/api/time-tracking/current/`, {
      headers: { Authorization: `Bearer ${session.access}` },
    }).then((response) => response.text());
    expect(current === '' || current === 'null').toBe(true);
    // The service's refusal of the plain deletion (409 with the entry count) is the expected
    // question, not a problem.
    const refusal = problems.findIndex((problem) =>
      /^409 .*\/api\/activities\/\d+\/$/.test(problem),
    );
    expect(refusal).toBeGreaterThanOrEqual(0);
    problems.splice(refusal, 1);
  });
});

describe('failures and tours', () => {
  it('a refused reorder puts the saved arrangement back at once', async () => {
    await open();
    await page.route('**/api/activities/reorder/', (route) =>
      route.fulfill({
        status: 500,
        contentType: 'application/json',
        body: JSON.stringify({ detail: 'Reorder refused for the test' }),
      }),
    );
    await dragHandle('Meetings', 60, 0);
    // Well inside the 3-second quiet window, the tree already shows what the service holds.
    await expect.poll(rows, { timeout: 2_000 }).toContain('0 Meetings');
    expect(await rows()).not.toContain('1 Meetings');
    await expect.poll(() => page.getByText('Reorder refused for the test').count()).toBe(1);
    const refused = problems.findIndex((problem) => problem.startsWith('500 '));
    expect(refused).toBeGreaterThanOrEqual(0);
    problems.splice(refused, 1);
  });

  it('runs its onboarding stage: three steps counted from the address, then the track screen', async () => {
    session = await createAccount(app.baseUrl, {
      onboarding_completed: false,
      use_areas: false,
      activity_form_tour_completed: true,
    });
    await storeSession(page, app.baseUrl, session);
    await page.goto(`${app.baseUrl}/settings/activities?tour=onboarding&offset=0&total=8`);
    const counter = page.getByTestId('tour-counter');
    await expect.poll(() => counter.textContent()).toBe('1 / 8');
    expect(await page.locator('#guided-tour-title').textContent()).toBe('What are Activities?');
    // Without areas there is no tab for them and no way back to their screen.
    expect(await page.getByTestId('tab-areas').count()).toBe(0);
    await page.getByRole('button', { name: 'Next' }).click();
    await expect.poll(() => counter.textContent()).toBe('2 / 8');
    await page.getByRole('button', { name: 'Next' }).click();
    await expect.poll(() => counter.textContent()).toBe('3 / 8');
    await page.getByRole('button', { name: 'Continue' }).click();
    await expect
      .poll(() => {
        const url = new URL(page.url());
        return `${url.pathname}${url.search}`;
      })
      .toBe('/track?tour=onboarding&offset=3&total=8');
  });

  it('runs the form tour once, filling in a sample, and remembers it in the profile', async () => {
    session = await createAccount(app.baseUrl, { activity_form_tour_completed: false });
    await open();
    await page.getByTestId('add-activity-button').click();
    const form = page.locator('[data-slot="activity-form"]');
    await expect.poll(() => page.locator('#guided-tour-title').textContent()).toBe('Icon & Name');
    await expect.poll(() => form.getByLabel('Activity Name').inputValue()).toBe('Play Tennis');
    const titles: string[] = [];
    for (let step = 0; step < 12; step += 1) {
      const title = await page.locator('#guided-tour-title').textContent();
      titles.push(title ?? '');
      const next = page.locator('[data-tour-card]').getByRole('button', { name: /Next|Got it!/ });
      const label = await next.textContent();
      await next.click();
      if (label === 'Got it!') break;
      await page.waitForTimeout(150);
    }
    expect(titles).toEqual([
      'Icon & Name',
      'Parent Activity',
      'Area Assignments',
      'Time Goals',
      'Minimum Goal',
      'Maximum Goal',
      'Exact Goal',
      'Period Strategy',
      'Target Duration',
    ]);
    await expect.poll(() => page.getByTestId('guided-tour').count()).toBe(0);
    // The sample: Exercise (a sport) as parent, three area rows, a daily hour.
    expect(await form.locator('[data-slot="area-row"]').count()).toBeGreaterThan(0);
    expect(await form.getByRole('combobox').first().textContent()).toContain('Exercise');
    await expect
      .poll(async () => {
        const response = await fetch(`${app.baseUrl}/api/auth/profile/`, {
          headers: { Authorization: `Bearer ${session.access}` },
        });
        const body = (await response.json()) as {
          user?: { activity_form_tour_completed?: boolean };
        };
        return body.user?.activity_form_tour_completed;
      })
      .toBe(true);
    await form.getByTestId('activity-form-submit').click();
    await expect.poll(() => row('Play Tennis').count()).toBe(1);
  });
});

describe('screenshots', () => {
  it('the tree and the form in both themes at 800 and 1,400 px', async () => {
    for (const theme of ['light', 'dark']) {
      await open({ theme });
      for (const width of [800, 1400]) {
        await page.setViewportSize({ width, height: 900 });
        await page.waitForTimeout(200);
        await page.screenshot({ path: `${SHOTS_DIR}/activities-tree-${theme}-${width}.png` });
        await menu('Exercise', 'Edit');
        const form = page.locator('[data-slot="activity-form"]');
        await form.waitFor();
        await form.getByRole('button', { name: /Trackable Activity/ }).click();
        await form.getByRole('button', { name: /Time Goal/ }).click();
        await page.waitForTimeout(300);
        await page.screenshot({ path: `${SHOTS_DIR}/activities-form-${theme}-${width}.png` });
        await page.keyboard.press('Escape');
        await expect.poll(() => form.count()).toBe(0);
      }
    }
    await page.setViewportSize({ width: 1200, height: 800 });
  }, 90_000);
});
