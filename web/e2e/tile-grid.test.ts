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
const SHOTS_DIR = process.env.TILE_GRID_SHOTS_DIR ?? '/tmp';

const SAMPLE_TILES = ['Deep Work', 'Meetings', 'Exercise', 'Reading', 'Family Time', 'Guitar'];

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

async function api(path: string): Promise<unknown> {
  const response = await fetch(`${app.baseUrl}/api/${path}`, {
    headers: { Authorization: `Bearer ${session.access}` },
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`GET ${path}: ${response.status} ${text}`);
  return text === '' ? null : (JSON.parse(text) as unknown);
}

async function openTiles(settings: Record<string, string> = {}) {
  await storeSession(page, app.baseUrl, session);
  await page.evaluate((entries) => {
    window.localStorage.setItem('activities-view-mode', 'tiles');
    for (const [key, value] of Object.entries(entries)) window.localStorage.setItem(key, value);
  }, settings);
  await page.goto(`${app.baseUrl}/track`);
  await page.locator('[data-activity-id]').first().waitFor();
}

const tile = (name: string) => page.locator(`[data-activity-id][title="${name}"]`);

/** Tile names in drawing order, row by row, with null for an empty cell. */
function cells(): Promise<(string | null)[]> {
  return page
    .locator('[data-slot="activity-tile-grid"]')
    .evaluate((grid) =>
      [...grid.children].map((cell) =>
        cell instanceof HTMLElement && cell.dataset.activityId ? cell.title : null,
      ),
    );
}

async function runningTiles(): Promise<string[]> {
  return page
    .locator('[data-activity-id][data-running="true"]')
    .evaluateAll((tiles) => tiles.map((element) => (element as HTMLElement).title));
}

async function waitForRunning(names: string[]) {
  await expect.poll(runningTiles, { timeout: 10_000 }).toEqual(names);
}

async function centreOf(name: string) {
  await tile(name).waitFor();
  const box = await tile(name).boundingBox();
  if (!box) throw new Error(`${name} is not on screen`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, size: box.width };
}

describe('tiles', () => {
  it('show the sample activities and start, switch and stop with a click', async () => {
    await openTiles();
    const names = (await cells()).filter((name) => name !== null);
    expect(names.toSorted()).toEqual(SAMPLE_TILES.toSorted());
    // The one-time save gave every tile a stored cell.
    await expect
      .poll(async () => ((await api('tile-positions/')) as unknown[]).length)
      .toBe(SAMPLE_TILES.length);

    await tile('Deep Work').click();
    await waitForRunning(['Deep Work']);
    await tile('Reading').click();
    await waitForRunning(['Reading']);
    const current = (await api('time-tracking/current/')) as { activity_name: string } | null;
    expect(current?.activity_name).toBe('Reading');

    await tile('Reading').click();
    await waitForRunning([]);
    expect(await api('time-tracking/current/')).toBeNull();
  });

  it('move with a drag, and the arrangement survives a reload', async () => {
    await openTiles();
    const before = await cells();
    const emptyIndex = before.indexOf(null);
    expect(emptyIndex).toBeGreaterThan(0);
    const first = before[0] as string;
    const second = before[1] as string;

    // Onto the first empty cell: the tile simply moves there.
    const from = await centreOf(first);
    const columns = Number(
      await page.locator('[data-slot="activity-tile-grid"]').getAttribute('data-columns'),
    );
    const step = from.size + 8;
    const target = {
      x: from.x + (emptyIndex % columns) * step,
      y: from.y + Math.floor(emptyIndex / columns) * step,
    };
    let saved = page.waitForResponse((r) => r.url().endsWith('/tile-positions/save/'));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(target.x, target.y, { steps: 8 });
    await expect.poll(() => page.locator('[data-hovered="true"]').count()).toBe(1);
    await page.mouse.up();
    await saved;
    const moved = await cells();
    expect(moved[0]).toBeNull();
    expect(moved[emptyIndex]).toBe(first);

    // Onto another tile: the two swap.
    const a = await centreOf(second);
    const b = await centreOf(first);
    saved = page.waitForResponse((r) => r.url().endsWith('/tile-positions/save/'));
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps: 8 });
    await page.mouse.up();
    await saved;
    const swapped = await cells();
    expect(swapped[emptyIndex]).toBe(second);
    expect(swapped.indexOf(first)).toBe(1);
    // The drop's click toggled nothing.
    expect(await runningTiles()).toEqual([]);

    await page.reload();
    await page.locator('[data-activity-id]').first().waitFor();
    expect(await cells()).toEqual(swapped);
  });

  it('take a press moved by 4 px as a click and by 6 px as a drag', async () => {
    await openTiles();
    const { x, y } = await centreOf('Meetings');
    const before = await cells();
    const press = async (dx: number) => {
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + dx, y, { steps: 2 });
      await page.mouse.up();
    };

    await press(4);
    await waitForRunning(['Meetings']);

    await press(6);
    // A drag dropped on its own cell: nothing moves, nothing stops.
    await page.waitForTimeout(700);
    expect(await runningTiles()).toEqual(['Meetings']);
    expect(await cells()).toEqual(before);

    await tile('Meetings').click();
    await waitForRunning([]);
  });
});

describe('look', () => {
  it.each([
    ['light', 800],
    ['dark', 800],
    ['light', 1400],
    ['dark', 1400],
  ])('in the %s theme at %i px', async (theme, width) => {
    await page.setViewportSize({ width, height: 900 });
    await openTiles({ theme });
    await tile('Exercise').click();
    await waitForRunning(['Exercise']);
    // Let the fill's rise and the first bubbles show.
    await page.waitForTimeout(1200);
    await page.screenshot({ path: `${SHOTS_DIR}/tile-grid-${theme}-${width}.png` });
    const columns = Number(
      await page.locator('[data-slot="activity-tile-grid"]').getAttribute('data-columns'),
    );
    expect(columns).toBeGreaterThanOrEqual(3);
    await tile('Exercise').click();
    await waitForRunning([]);
  });
});

/**
 * What a screenshot of a tile holds, decoded by the page: the RGB at a point and the darkest
 * channel maximum in a box, both in CSS pixels of the tile (the shot may be at a higher scale).
 */
async function readShot(
  png: Buffer,
  width: number,
  point: [number, number],
  box: { x: number; y: number; width: number; height: number },
): Promise<{ pixel: number[]; darkest: number }> {
  return page.evaluate(
    async ({ data, width, point, box }) => {
      const image = await createImageBitmap(await (await fetch(data)).blob());
      const scale = image.width / width;
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      if (!context) throw new Error('no 2d canvas');
      context.drawImage(image, 0, 0);
      const pixel = [
        ...context.getImageData(point[0] * scale, point[1] * scale, 1, 1).data.slice(0, 3),
      ];
      const area = context.getImageData(
        box.x * scale,
        box.y * scale,
        box.width * scale,
        box.height * scale,
      ).data;
      let darkest = 255;
      for (let i = 0; i < area.length; i += 4) {
        darkest = Math.min(darkest, Math.max(area[i] ?? 0, area[i + 1] ?? 0, area[i + 2] ?? 0));
      }
      return { pixel, darkest };
    },
    { data: `data:image/png;base64,${png.toString('base64')}`, width, point, box },
  );
}

describe('paint order', () => {
  it('draws the fill over the tile and under its time', async () => {
    await page.setViewportSize({ width: 1400, height: 900 });
    // The battery saver stills the wave, so the pixels hold still.
    await openTiles({ 'reduced-animations': 'true' });
    await tile('Exercise').click();
    await waitForRunning(['Exercise']);
    const time = tile('Exercise').locator('[data-slot="tile-time"]');
    await expect.poll(() => time.textContent()).toMatch(/\d:\d\d/);
    const box = await tile('Exercise').boundingBox();
    const timeBox = await time.boundingBox();
    if (!box || !timeBox) throw new Error('the running tile is not on screen');
    const digits = { ...timeBox, x: timeBox.x - box.x, y: timeBox.y - box.y };
    // The fill beside the time, clear of the ring and the dot.
    const beside: [number, number] = [Math.round(box.width * 0.85), Math.round(box.height) - 8];
    // Both shots are taken within one second, so the digits are the same in both.
    await page.waitForFunction(() => Date.now() % 1000 < 400);
    const shot = () => page.screenshot({ clip: box });
    const withFill = await shot();
    await page.addStyleTag({ content: '[data-slot="goal-fill"] { visibility: hidden; }' });
    // A screenshot taken straight after a style change can still show the frame before it.
    await page.evaluate(
      () =>
        new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(null)))),
    );
    const withoutFill = await shot();
    const drawn = await readShot(withFill, box.width, beside, digits);
    const bare = await readShot(withoutFill, box.width, beside, digits);
    // The fill shows over the tile's own background...
    const difference = drawn.pixel.reduce(
      (sum, channel, i) => sum + Math.abs(channel - (bare.pixel[i] ?? 0)),
      0,
    );
    expect(difference).toBeGreaterThan(10);
    // ...and the digits over the fill, untinted by it.
    expect(Math.abs(drawn.darkest - bare.darkest)).toBeLessThanOrEqual(3);
  });
});

describe('drag', () => {
  it('shows a floating copy over a highlighted cell, and a drop outside changes nothing', async () => {
    await page.setViewportSize({ width: 1400, height: 900 });
    await openTiles();
    const before = await cells();
    const from = await centreOf('Reading');
    const saves: string[] = [];
    page.on('request', (request) => {
      if (request.url().endsWith('/tile-positions/save/')) saves.push(request.url());
    });
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x, from.y + from.size + 8, { steps: 6 });
    await page.locator('[data-slot="floating-tile"]').waitFor();
    await expect.poll(() => page.locator('[data-hovered="true"]').count()).toBe(1);
    await expect
      .poll(() => tile('Reading').evaluate((element) => getComputedStyle(element).opacity))
      .toBe('0.4');
    await page.screenshot({ path: `${SHOTS_DIR}/tile-grid-dragging.png` });

    await page.mouse.move(from.x, 10, { steps: 6 });
    await expect.poll(() => page.locator('[data-hovered="true"]').count()).toBe(0);
    await page.mouse.up();
    await page.locator('[data-slot="floating-tile"]').waitFor({ state: 'detached' });
    await page.waitForTimeout(300);
    expect(saves).toEqual([]);
    expect(await cells()).toEqual(before);
    expect(await runningTiles()).toEqual([]);
  });
});

describe('fullscreen', () => {
  it('fills the window with rows of cells', async () => {
    await page.setViewportSize({ width: 1000, height: 800 });
    await openTiles();
    await page.getByTitle('Fullscreen', { exact: true }).click();
    await page.locator('[data-fullscreen-scroll] [data-slot="activity-tile-grid"]').waitFor();
    const grid = page.locator('[data-fullscreen-scroll] [data-slot="activity-tile-grid"]');
    const columns = Number(await grid.getAttribute('data-columns'));
    const size = (await grid.locator('[data-activity-id]').first().boundingBox())?.width ?? 0;
    const rows = (await grid.evaluate((element) => element.children.length)) / columns;
    expect(rows).toBeGreaterThanOrEqual(Math.floor((800 - 16 + 8) / (size + 8)));
    await page.screenshot({ path: `${SHOTS_DIR}/tile-grid-fullscreen.png` });
    await page.keyboard.press('Escape');
  });
});

describe('battery saver', () => {
  it('stills the running tile: a steady red ring, no bubbles, a slow ping', async () => {
    await openTiles({ 'reduced-animations': 'true' });
    await tile('Exercise').click();
    await waitForRunning(['Exercise']);
    const running = tile('Exercise');
    const ring = await running
      .locator('.tile-ring')
      .evaluate((element) => [
        getComputedStyle(element).animationName,
        getComputedStyle(element).boxShadow,
      ]);
    expect(ring[0]).toBe('none');
    expect(ring[1]).toContain('rgb(239, 68, 68)');
    expect(await running.locator('.tile-bubble').count()).toBe(0);
    // The slow ping moves with the tick: three one-second steps, no animation of its own.
    const ping = running.locator('.tile-ping');
    expect(await ping.evaluate((element) => getComputedStyle(element).animationName)).toBe('none');
    const steps = new Set<string>();
    await expect
      .poll(
        async () => {
          const [step, transform] = await ping.evaluate((element) => [
            element.getAttribute('data-ping-step') ?? '',
            getComputedStyle(element).transform,
          ]);
          steps.add(`${step} ${transform}`);
          return steps.size;
        },
        { timeout: 5_000, interval: 200 },
      )
      .toBe(3);
    await tile('Exercise').click();
    await waitForRunning([]);
  });
});
