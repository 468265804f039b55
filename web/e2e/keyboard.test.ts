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
  await storeSession(page, app.baseUrl, session);
  await page.goto(`${app.baseUrl}/track`);
  await page.locator('[data-slot="activity-tile-grid"] [data-activity-id]').first().waitFor();
});

afterEach(async () => {
  expect(await endPage(page, problems)).toEqual([]);
});

/** What has the focus: its accessible label, title or text, and the pane it sits in. */
function focused() {
  return page.evaluate(() => {
    const element = document.activeElement as HTMLElement | null;
    return {
      label:
        element?.getAttribute('aria-label') ??
        element?.getAttribute('title') ??
        element?.textContent?.trim() ??
        '',
      role: element?.getAttribute('role') ?? element?.tagName.toLowerCase() ?? '',
      pane: element?.closest('[data-pane-name]')?.getAttribute('data-pane-name') ?? null,
    };
  });
}

describe('keyboard alone', () => {
  it('the view selector: Enter opens, arrows move, Enter chooses, Escape closes, focus returns', async () => {
    await page.getByRole('button', { name: 'View: Tiles' }).focus();
    const steps: [string, (state: Awaited<ReturnType<typeof focused>>) => void][] = [
      ['Enter', (state) => expect(state).toMatchObject({ role: 'menuitemradio', label: 'Tiles' })],
      ['ArrowDown', (state) => expect(state).toMatchObject({ label: 'Tree' })],
      ['Enter', (state) => expect(state).toMatchObject({ label: 'View: Tree' })],
      ['Enter', (state) => expect(state.role).toBe('menuitemradio')],
      ['Escape', (state) => expect(state).toMatchObject({ label: 'View: Tree' })],
    ];
    for (const [key, check] of steps) {
      await page.keyboard.press(key);
      await expect
        .poll(async () => {
          try {
            check(await focused());
            return true;
          } catch {
            return false;
          }
        })
        .toBe(true);
    }
    await expect
      .poll(() => page.locator('[data-slot="activities-view"]').getAttribute('data-view-mode'))
      .toBe('tree');
  });

  it('a tile: Space lifts it, arrows move it, Space drops it, and the grid keeps it after a reload', async () => {
    const first = page.locator('[data-slot="activity-tile-grid"] [data-activity-id]').first();
    const id = await first.getAttribute('data-activity-id');
    await first.focus();
    await page.keyboard.press('Space');
    await expect
      .poll(() => page.locator('[data-slot="tile-announcer"]').textContent())
      .toMatch(/picked up, row 1, column 1/);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Space');
    await expect
      .poll(() => page.locator('[data-slot="tile-announcer"]').textContent())
      .toMatch(/dropped on row 2, column 2/);
    expect(await focused()).toMatchObject({ role: 'button' });
    // Nothing started: Space moves tiles, Enter tracks.
    expect(await page.locator('[data-running="true"]').count()).toBe(0);

    const cellOf = () =>
      page.evaluate((tileId) => {
        const grid = document.querySelector<HTMLElement>('[data-slot="activity-tile-grid"]');
        const cells = [...(grid?.children ?? [])];
        const index = cells.findIndex(
          (cell) => (cell as HTMLElement).dataset.activityId === tileId,
        );
        return { index, columns: Number(grid?.dataset.columns) };
      }, id);
    await expect
      .poll(async () => {
        const { index, columns } = await cellOf();
        return [Math.floor(index / columns), index % columns];
      })
      .toEqual([1, 1]);
    await page.waitForLoadState('networkidle');
    await page.reload();
    await first.waitFor();
    await expect
      .poll(async () => {
        const { index, columns } = await cellOf();
        return [Math.floor(index / columns), index % columns];
      })
      .toEqual([1, 1]);

    await page.locator(`[data-activity-id="${id}"]`).focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => page.locator('[data-running="true"]').count()).toBeGreaterThan(0);
  });

  it('fullscreen: focus moves into the shown pane, follows the arrows and comes back on Escape', async () => {
    await page.getByTitle('Fullscreen').focus();
    const steps: [string, { pane: string | null; label?: string }][] = [
      ['Enter', { pane: 'tracking' }],
      ['ArrowRight', { pane: 'history' }],
      ['ArrowLeft', { pane: 'tracking' }],
      ['Escape', { pane: null, label: 'Fullscreen' }],
    ];
    for (const [key, expected] of steps) {
      await page.keyboard.press(key);
      await expect.poll(async () => focused()).toMatchObject(expected);
    }
    // The hidden pane's controls are out of reach while the other one shows.
    await page.getByTitle('Fullscreen').click();
    await expect
      .poll(() => page.locator('[data-pane-name="history"]').getAttribute('inert'))
      .not.toBeNull();
  });
});
