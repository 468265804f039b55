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
const SHOTS_DIR = process.env.AREAS_SHOTS_DIR ?? '/tmp';

let app: RunningApp;
let page: Page;
let session: Session;
let problems: string[];

interface AreaRecord {
  id: number;
  name: string;
  color: string | null;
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
  await page.setViewportSize({ width: 1400, height: 900 });
  problems = recordPageProblems(page);
});

afterEach(async () => {
  expect(await endPage(page, problems)).toEqual([]);
});

/** Takes one expected refusal of the service off the list of page problems. */
function expectRefusal(status: number, path: string): void {
  const at = problems.findIndex(
    (problem) => problem.startsWith(`${status} `) && problem.includes(path),
  );
  expect(at, `a ${status} answer to ${path}`).toBeGreaterThanOrEqual(0);
  problems.splice(at, 1);
}

async function api<T>(path: string, init: RequestInit = {}): Promise<T> {
  const response = await fetch(`${app.baseUrl}/api/${path}`, {
    ...init,
    headers: {
      Authorization: `Bearer ${session.access}`,
      'Content-Type': 'application/json',
      ...init.headers,
    },
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${init.method ?? 'GET'} ${path}: ${response.status} ${text}`);
  return (text === '' ? null : JSON.parse(text)) as T;
}

const areaList = () => api<AreaRecord[]>('areas/');
const serviceNames = async () => (await areaList()).map((area) => area.name);

const grid = () => page.locator('[data-slot="area-grid"]');
const card = (name: string) =>
  grid().locator('li[data-area-id]', {
    has: page.locator('[data-slot="area-name"]', { hasText: new RegExp(`^${name}$`) }),
  });
const dialog = () => page.getByTestId('area-form-dialog');
const deleteDialog = () => page.getByTestId('delete-area-dialog');

/** Card names in screen order. */
function names(): Promise<string[]> {
  return grid()
    .locator('li[data-area-id] [data-slot="area-name"]')
    .evaluateAll((items) => items.map((item) => item.textContent ?? ''));
}

async function open(settings: Record<string, string> = {}) {
  await storeSession(page, app.baseUrl, session);
  await page.evaluate((entries) => {
    for (const [key, value] of Object.entries(entries)) window.localStorage.setItem(key, value);
  }, settings);
  await page.goto(`${app.baseUrl}/settings/areas`);
  await grid().locator('li[data-area-id]').first().waitFor();
}

/** Drags a card's handle onto the centre of another card in small steps, as a hand would. */
async function dragOnto(from: string, to: string) {
  const handle = await card(from).locator('[data-drag-handle]').boundingBox();
  const target = await card(to).boundingBox();
  if (!handle || !target) throw new Error(`no card for ${from} or ${to}`);
  const x = handle.x + handle.width / 2;
  const y = handle.y + handle.height / 2;
  const dx = target.x + target.width / 2 - x;
  const dy = target.y + target.height / 2 - y;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let step = 1; step <= 15; step += 1) {
    await page.mouse.move(x + (dx * step) / 15, y + (dy * step) / 15);
    await page.waitForTimeout(16);
  }
  await page.waitForTimeout(150);
  await page.mouse.up();
}

const DEFAULT_ORDER = ['Work', 'Health', 'Relationships', 'Learning', 'Leisure'];

describe('the areas screen', () => {
  it('opens from /settings on the "Life Areas" tab with the default areas', async () => {
    await storeSession(page, app.baseUrl, session);
    await page.goto(`${app.baseUrl}/settings`);
    await page.waitForURL((url) => url.pathname === '/settings/areas');
    await grid().locator('li[data-area-id]').first().waitFor();
    expect(await names()).toEqual(DEFAULT_ORDER);
    expect(await page.getByTestId('tab-areas').getAttribute('aria-current')).toBe('page');
  });

  it('adds an area after refusing an empty and an over-long name; it survives a reload', async () => {
    await open();
    await page.getByTestId('add-area-button').click();
    await expect
      .poll(() => dialog().getByRole('heading', { name: 'Add New Area' }).count())
      .toBe(1);
    let sent = 0;
    page.on('request', (request) => {
      if (request.method() === 'POST' && request.url().endsWith('/api/areas/')) sent += 1;
    });

    await dialog().getByRole('button', { name: 'Add Area' }).click();
    await expect.poll(() => dialog().getByText('Name is required').count()).toBe(1);
    await dialog().getByLabel('Area Name').fill('x'.repeat(201));
    await dialog().getByRole('button', { name: 'Add Area' }).click();
    await expect
      .poll(() => dialog().getByText('Name must be at most 200 characters (it has 201)').count())
      .toBe(1);
    expect(sent).toBe(0);

    await dialog().getByLabel('Area Name').fill('  Sleep ');
    await dialog().getByRole('button', { name: 'Select color #10b981' }).click();
    await dialog().getByRole('button', { name: 'Add Area' }).click();
    await expect.poll(() => dialog().count()).toBe(0);
    await expect.poll(() => page.getByText('Area created').count()).toBe(1);
    await expect.poll(names).toEqual([...DEFAULT_ORDER, '  Sleep ']);
    const created = (await areaList()).at(-1);
    // The name goes as typed; the service keeps what it was sent.
    expect(created).toMatchObject({ name: '  Sleep ', color: '#10b981' });

    await page.reload();
    await grid().locator('li[data-area-id]').first().waitFor();
    expect((await names()).at(-1)?.trim()).toBe('Sleep');
  });

  it('edits a name and colour; the edit survives a reload', async () => {
    await open();
    await card('Learning').getByRole('button', { name: 'Edit Learning' }).click();
    await expect.poll(() => dialog().getByRole('heading', { name: 'Edit Area' }).count()).toBe(1);
    expect(await dialog().getByLabel('Area Name').inputValue()).toBe('Learning');
    expect(
      await dialog()
        .getByRole('button', { name: 'Select color #f59e0b' })
        .getAttribute('aria-pressed'),
    ).toBe('true');
    await dialog().getByLabel('Area Name').fill('Study');
    await dialog().getByRole('button', { name: 'Select color #7c3aed' }).click();
    await dialog().getByRole('button', { name: 'Update Area' }).click();
    await expect.poll(() => dialog().count()).toBe(0);
    await expect.poll(names).toEqual(['Work', 'Health', 'Relationships', 'Study', 'Leisure']);

    await page.reload();
    await card('Study').waitFor();
    const study = (await areaList()).find((area) => area.name === 'Study');
    expect(study?.color).toBe('#7c3aed');
    expect(
      await card('Study')
        .locator('[data-slot="area-color"]')
        .evaluate((dot) => getComputedStyle(dot).backgroundColor),
    ).toBe('rgb(124, 58, 237)');
  });

  it('reorders by dragging a card onto another; the order survives a reload', async () => {
    await open();
    await dragOnto('Work', 'Relationships');
    await expect.poll(names).toEqual(['Health', 'Relationships', 'Work', 'Learning', 'Leisure']);
    await expect
      .poll(serviceNames)
      .toEqual(['Health', 'Relationships', 'Work', 'Learning', 'Leisure']);
    await page.reload();
    await grid().locator('li[data-area-id]').first().waitFor();
    expect(await names()).toEqual(['Health', 'Relationships', 'Work', 'Learning', 'Leisure']);
  });

  it('a click on the handle without moving is no drag and sends nothing', async () => {
    await open();
    let reorders = 0;
    page.on('request', (request) => {
      if (request.url().endsWith('/api/areas/reorder/')) reorders += 1;
    });
    await card('Health').locator('[data-drag-handle]').click();
    await dragOnto('Health', 'Health');
    await page.waitForTimeout(300);
    expect(reorders).toBe(0);
    expect(await names()).toEqual(DEFAULT_ORDER);
  });

  it('reorders with the keyboard: Space picks up, arrows move, Space drops', async () => {
    await open();
    await card('Leisure').locator('[data-drag-handle]').focus();
    // One key at a time, as a person presses them. The grid has three columns: up is back three.
    for (const key of ['Space', 'ArrowUp', 'Space']) {
      await page.keyboard.press(key);
      await page.waitForTimeout(150);
    }
    await expect.poll(names).toEqual(['Work', 'Leisure', 'Health', 'Relationships', 'Learning']);
    await expect
      .poll(serviceNames)
      .toEqual(['Work', 'Leisure', 'Health', 'Relationships', 'Learning']);

    // Escape puts a picked-up card back where it was.
    await card('Work').locator('[data-drag-handle]').focus();
    for (const key of ['Space', 'ArrowRight', 'Escape']) {
      await page.keyboard.press(key);
      await page.waitForTimeout(150);
    }
    await page.reload();
    await grid().locator('li[data-area-id]').first().waitFor();
    expect(await names()).toEqual(['Work', 'Leisure', 'Health', 'Relationships', 'Learning']);
  });

  it('puts the order back and says so when the service refuses a reorder', async () => {
    await open();
    await page.route('**/api/areas/reorder/', (route) =>
      route.fulfill({
        status: 500,
        contentType: 'application/json',
        body: '{"detail":"The order could not be saved."}',
      }),
    );
    await dragOnto('Work', 'Health');
    await expect.poll(() => page.getByText('The order could not be saved.').count()).toBe(1);
    await expect.poll(names).toEqual(DEFAULT_ORDER);
    expect(await serviceNames()).toEqual(DEFAULT_ORDER);
    expectRefusal(500, '/api/areas/reorder/');
  });

  it('refuses to delete an area in use with the service’s reason, and deletes one that is not', async () => {
    await open();
    await card('Work').getByRole('button', { name: 'Delete Work' }).click();
    await expect
      .poll(() =>
        deleteDialog()
          .getByText(
            'Are you sure you want to delete "Work"? All associated data will be permanently removed.',
          )
          .count(),
      )
      .toBe(1);
    await deleteDialog().getByRole('button', { name: 'Delete Area' }).click();
    await expect
      .poll(() => deleteDialog().getByRole('heading', { name: 'Cannot Delete Area' }).count())
      .toBe(1);
    expect(await deleteDialog().getByText('This area is in use').count()).toBe(1);
    expect(
      await deleteDialog()
        .getByText('"Work" is used by 2 activities. Remove it from their area assignments first.')
        .count(),
    ).toBe(1);
    await page.screenshot({ path: `${SHOTS_DIR}/areas-delete-refused-light-1400.png` });
    await deleteDialog().getByRole('button', { name: 'Close' }).click();
    await expect.poll(() => deleteDialog().count()).toBe(0);
    expect(await names()).toEqual(DEFAULT_ORDER);
    expect(await serviceNames()).toEqual(DEFAULT_ORDER);
    expectRefusal(409, '/api/areas/');

    const spare = await api<AreaRecord>('areas/', {
      method: 'POST',
      body: JSON.stringify({ name: 'Spare', color: null }),
    });
    await page.reload();
    await card('Spare').waitFor();
    // An area without a colour is drawn in the first palette colour.
    expect(
      await card('Spare')
        .locator('[data-slot="area-color"]')
        .evaluate((dot) => getComputedStyle(dot).backgroundColor),
    ).toBe('rgb(59, 130, 246)');
    await card('Spare').getByRole('button', { name: 'Delete Spare' }).click();
    await deleteDialog().getByRole('button', { name: 'Delete Area' }).click();
    await expect.poll(() => card('Spare').count()).toBe(0);
    await expect.poll(() => page.getByText('Area deleted').count()).toBe(1);
    expect((await areaList()).some((area) => area.id === spare.id)).toBe(false);
  });

  it('shows in the dialog why a save failed when the area was deleted elsewhere', async () => {
    const spare = await api<AreaRecord>('areas/', {
      method: 'POST',
      body: JSON.stringify({ name: 'Spare', color: '#ef4444' }),
    });
    await open();
    await card('Spare').getByRole('button', { name: 'Edit Spare' }).click();
    await dialog().getByLabel('Area Name').fill('Spare time');
    // Another device deletes it meanwhile.
    await api(`areas/${spare.id}/`, { method: 'DELETE' });
    await dialog().getByRole('button', { name: 'Update Area' }).click();
    await expect
      .poll(() =>
        dialog()
          .getByText('This area no longer exists. It may have been deleted on another device.')
          .count(),
      )
      .toBe(1);
    // The list is loaded again, so the card of the deleted area goes.
    await expect.poll(() => card('Spare').count()).toBe(0);
    expectRefusal(404, `/api/areas/${spare.id}/`);
  });
});

describe('the onboarding steps', () => {
  const pathAndQuery = () => {
    const url = new URL(page.url());
    return `${url.pathname}${url.search}`;
  };
  const counter = () => page.getByTestId('tour-counter');
  const tourButton = (name: string) =>
    page.locator('[data-tour-card]').getByRole('button', { name, exact: true });

  it('a new account from the sign-up form goes through the areas steps, back and on', async () => {
    const token = page.waitForResponse((r) => r.url().endsWith('/api/captcha/token/'));
    await page.goto(`${app.baseUrl}/signup`);
    await token;
    await page.getByLabel('Email').fill(`areas-run-${Date.now()}-${Math.random()}@example.test`);
    await page.getByLabel('Password', { exact: true }).fill('password123');
    await page.getByLabel('Confirm Password').fill('password123');
    await page.getByRole('button', { name: 'Create Account' }).click();
    await page.waitForURL((url) => url.pathname === '/onboarding', { timeout: 10_000 });
    await page.getByRole('button', { name: 'Continue' }).click();

    await page.waitForURL((url) => url.pathname === '/settings/areas', { timeout: 10_000 });
    expect(pathAndQuery()).toBe('/settings/areas?tour=onboarding&offset=0&total=10');
    await expect.poll(() => counter().textContent()).toBe('1 / 10');
    expect(await page.locator('[data-tour-card]').getByText('Area Card').count()).toBe(1);
    // The first screen of the chain has no way back to the question.
    expect(await tourButton('Back').count()).toBe(0);
    await page.waitForTimeout(300);
    await page.screenshot({ path: `${SHOTS_DIR}/areas-tour-light-1400.png` });
    await tourButton('Next').click();
    await expect.poll(() => counter().textContent()).toBe('2 / 10');
    await tourButton('Continue to Activities').click();

    await page.waitForURL((url) => url.pathname === '/settings/activities', { timeout: 10_000 });
    expect(pathAndQuery()).toBe('/settings/activities?tour=onboarding&offset=2&total=10');
    await expect.poll(() => counter().textContent()).toBe('3 / 10');
    // Back from the activities screen's first step returns to the areas screen's last.
    await tourButton('Back').click();
    await page.waitForURL((url) => url.pathname === '/settings/areas', { timeout: 10_000 });
    expect(pathAndQuery()).toBe('/settings/areas?tour=onboarding&offset=0&total=10&startFromEnd=1');
    await expect.poll(() => counter().textContent()).toBe('2 / 10');

    await tourButton('Skip tour').click();
    await page.waitForURL((url) => url.pathname === '/track', { timeout: 10_000 });
    const profile = await page.evaluate(async () => {
      const response = await fetch(`${window.location.origin}/api/auth/profile/`, {
        headers: { Authorization: `Bearer ${window.localStorage.getItem('access_token')}` },
      });
      return ((await response.json()) as { user: Record<string, unknown> }).user;
    });
    expect(profile).toMatchObject({ onboarding_completed: true, use_areas: true });
  }, 60_000);
});

describe('screenshots', () => {
  it('the cards and the form in both themes at desktop width', async () => {
    for (const theme of ['light', 'dark']) {
      await open({ theme });
      await page.waitForTimeout(200);
      await page.screenshot({ path: `${SHOTS_DIR}/areas-grid-${theme}-1400.png` });
      await card('Health').getByRole('button', { name: 'Edit Health' }).click();
      await dialog().getByLabel('Area Name').fill('');
      await dialog().getByRole('button', { name: 'Update Area' }).click();
      await page.waitForTimeout(300);
      await page.screenshot({ path: `${SHOTS_DIR}/areas-form-${theme}-1400.png` });
      await page.keyboard.press('Escape');
      await expect.poll(() => dialog().count()).toBe(0);
    }
  }, 60_000);
});
