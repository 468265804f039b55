import { describe, expect, it } from 'vitest';

import type { GoalProgress, GoalStatus } from '@/components/track';
import type { TilePosition } from '@/core/records';

import {
  drawnRows,
  dropTile,
  goalFill,
  hitTest,
  MAX_TILE_ROW,
  measureGrid,
  moveByKey,
  describeCell,
  nextDrawnFill,
  type ArrowKey,
  positionsWithMissing,
  resolvePositions,
  toLogical,
  toTilePositions,
  toVisual,
} from './grid-layout';

const at = (activityId: number, col: number, row: number): TilePosition => ({
  activityId,
  col,
  row,
});

const cells = (ids: number[], stored: TilePosition[]) =>
  Object.fromEntries([...resolvePositions(ids, stored)].map(([id, c]) => [id, [c.col, c.row]]));

describe('measureGrid', () => {
  it.each([
    [1300, 12, 101],
    [1500, 12, 115],
    [1100, 10, 102],
    [1000, 8, 115],
    [700, 6, 110],
    [500, 4, 115],
    [420, 3, 115],
    [300, 3, 94],
    [0, 3, 0],
  ])('a container %i px wide gives %i columns of %i px', (width, columns, tileSize) => {
    expect(measureGrid(width)).toEqual({ columns, tileSize });
  });

  it('fits the columns and gaps into the width', () => {
    for (let width = 300; width <= 1400; width += 7) {
      const { columns, tileSize } = measureGrid(width);
      expect(columns * tileSize + (columns - 1) * 8).toBeLessThanOrEqual(width);
    }
  });
});

describe('resolvePositions', () => {
  it.each([
    ['keeps stored cells', [1, 2], [at(1, 3, 0), at(2, 0, 4)], { 1: [3, 0], 2: [0, 4] }],
    [
      'clamps cells outside the grid',
      [1, 2, 3],
      [at(1, 40, 1), at(2, -3, -2), at(3, Number.NaN, 2.7)],
      { 1: [11, 1], 2: [0, 0], 3: [0, 2] },
    ],
    [
      'moves the later of two on one cell to the next free cell',
      [1, 2, 3],
      [at(1, 5, 0), at(3, 6, 0), at(2, 5, 0)],
      { 1: [5, 0], 2: [6, 0], 3: [7, 0] },
    ],
    [
      'wraps a collision at the end of a row',
      [1, 2],
      [at(1, 11, 0), at(2, 11, 0)],
      { 1: [11, 0], 2: [0, 1] },
    ],
    [
      'places new tiles after the last occupied cell',
      [1, 2, 3, 4],
      [at(2, 0, 2), at(1, 4, 1)],
      { 1: [4, 1], 2: [0, 2], 3: [1, 2], 4: [2, 2] },
    ],
    ['starts an empty grid at the first cell', [7, 8], [], { 7: [0, 0], 8: [1, 0] }],
    [
      'places a tile stored far below the last row like a new one',
      [1, 2, 3],
      [at(1, 2, 0), at(2, 0, 100_000), at(3, 5, MAX_TILE_ROW)],
      { 1: [2, 0], 2: [6, MAX_TILE_ROW], 3: [5, MAX_TILE_ROW] },
    ],
    [
      'ignores stored cells of activities not in the list',
      [1, 2],
      [at(9, 0, 0), at(1, 1, 0)],
      { 1: [1, 0], 2: [2, 0] },
    ],
  ])('%s', (_name, ids, stored, expected) => {
    expect(cells(ids, stored)).toEqual(expected);
  });

  it('iterates in list order whatever the stored order', () => {
    const resolved = resolvePositions([3, 1, 2], [at(1, 0, 0), at(2, 1, 0), at(3, 2, 0)]);
    expect([...resolved.keys()]).toEqual([3, 1, 2]);
  });
});

describe('positionsWithMissing', () => {
  it('appends the missing activities after the last stored cell', () => {
    expect(positionsWithMissing([1, 2, 3], [at(1, 11, 0), at(2, 2, 0)])).toEqual([
      at(1, 11, 0),
      at(2, 2, 0),
      at(3, 0, 1),
    ]);
  });

  it('drops the cells of activities no longer trackable and keeps the rest as stored', () => {
    expect(positionsWithMissing([1, 3], [at(1, 40, 0), at(2, 0, 5)])).toEqual([
      at(1, 40, 0),
      at(3, 0, 1),
    ]);
  });

  it('saves a tile stored far out of range into the cell after the others', () => {
    expect(positionsWithMissing([1, 2], [at(1, 3, 0), at(2, 0, 100_000)])).toEqual([
      at(1, 3, 0),
      at(2, 4, 0),
    ]);
  });

  it.each([
    ['nothing is missing', [1, 2], [at(1, 0, 0), at(2, 1, 0)]],
    ['no activity is trackable', [], [at(1, 0, 0)]],
  ])('saves nothing when %s', (_name, ids, stored) => {
    expect(positionsWithMissing(ids, stored)).toBeNull();
  });

  it('places everything from the first cell when nothing is stored', () => {
    expect(positionsWithMissing([5, 6], [])).toEqual([at(5, 0, 0), at(6, 1, 0)]);
  });
});

describe('logical and visual cells', () => {
  const twelveInRowZero = Array.from({ length: 12 }, (_, col) => ({ col, row: 0 }));

  it.each([
    [4, 3],
    [6, 2],
    [12, 1],
  ])(
    'twelve tiles in logical row 0 fill %i-column rows, %i rows, in reading order',
    (columns, rows) => {
      const visual = twelveInRowZero.map((cell) => toVisual(cell, columns));
      expect(new Set(visual.map((cell) => cell.row)).size).toBe(rows);
      visual.forEach((cell, index) => {
        expect(cell).toEqual({ col: index % columns, row: Math.floor(index / columns) });
      });
    },
  );

  it('converts back and forth for every column count', () => {
    for (const columns of [3, 4, 6, 8, 10, 12]) {
      for (let index = 0; index < 40; index += 1) {
        const logical = { col: index % 12, row: Math.floor(index / 12) };
        expect(toLogical(toVisual(logical, columns), columns)).toEqual(logical);
      }
    }
  });
});

describe('drawnRows', () => {
  const window = { fullscreen: false, innerHeight: 800, tileSize: 100 };

  it.each([
    ['an empty grid', [], window, { first: 0, last: 2 }],
    ['a single row', [0], window, { first: 0, last: 2 }],
    ['rows further down, skipping empty rows above', [3, 5], window, { first: 3, last: 6 }],
    // floor((800 - 16 + 8) / 108) = 7 rows from the first drawn row
    ['fullscreen fills the window', [1], { ...window, fullscreen: true }, { first: 1, last: 7 }],
    [
      'fullscreen with more rows than fit',
      [0, 9],
      { ...window, fullscreen: true },
      { first: 0, last: 10 },
    ],
  ])('%s', (_name, rows, options, expected) => {
    expect(drawnRows(rows, options)).toEqual(expected);
  });
});

describe('hitTest', () => {
  // 4 columns of 100 px in a 460 px box: content 424 px, margin 18 px.
  const box = { left: 10, top: 50, width: 460, height: 3 * 108 };
  const measure = { columns: 4, tileSize: 100 };

  it.each([
    ['the first cell', 10 + 18, 50, 0, { col: 0, row: 0 }],
    ['the last column', 10 + 18 + 3 * 108 + 99, 50 + 10, 0, { col: 3, row: 0 }],
    [
      'a lower row counted from the first drawn row',
      10 + 18 + 108,
      50 + 108 * 2 + 5,
      4,
      { col: 1, row: 6 },
    ],
    ['the left margin', 10 + 17, 60, 0, null],
    ['the right margin', 10 + 18 + 4 * 108, 60, 0, null],
    ['above the grid', 100, 49, 0, null],
    ['below the grid', 100, 50 + 3 * 108, 0, null],
  ])('%s', (_name, x, y, firstRow, expected) => {
    expect(hitTest(x, y, box, measure, firstRow)).toEqual(expected);
  });
});

describe('dropTile', () => {
  const resolved = resolvePositions([1, 2, 3], [at(1, 0, 0), at(2, 1, 0), at(3, 5, 2)]);

  it('swaps with the tile on the target cell', () => {
    expect(dropTile(resolved, 1, { col: 5, row: 2 })).toEqual([
      at(1, 5, 2),
      at(2, 1, 0),
      at(3, 0, 0),
    ]);
  });

  it('moves to an empty cell and keeps everyone else', () => {
    expect(dropTile(resolved, 2, { col: 11, row: 3 })).toEqual([
      at(1, 0, 0),
      at(2, 11, 3),
      at(3, 5, 2),
    ]);
  });

  it.each([
    ['its own cell', 1, { col: 0, row: 0 }],
    ['an unknown tile', 9, { col: 4, row: 0 }],
  ])('changes nothing for %s', (_name, id, target) => {
    expect(dropTile(resolved, id, target)).toBeNull();
  });

  it('saves resolved cells, not the colliding stored ones', () => {
    const colliding = resolvePositions([1, 2, 3], [at(1, 0, 0), at(2, 0, 0)]);
    expect(toTilePositions(colliding)).toEqual([at(1, 0, 0), at(2, 1, 0), at(3, 2, 0)]);
    expect(dropTile(colliding, 3, { col: 0, row: 0 })).toEqual([
      at(1, 2, 0),
      at(2, 1, 0),
      at(3, 0, 0),
    ]);
  });
});

describe('goalFill', () => {
  const progress = (
    fillPercent: number,
    progressPercent: number,
    status: GoalStatus = 'success',
  ): GoalProgress => ({ fillPercent, progressPercent, status, applies: true });

  it.each([
    ['no goal', null, false, { percent: 0, opacity: 0.05, color: '#94a3b8' }],
    ['no goal, running', null, true, { percent: 20, opacity: 0.15, color: '#94a3b8' }],
    ['half way', progress(50, 50), false, { percent: 50, opacity: 0.15, color: '#22c55e' }],
    ['nothing yet', progress(0, 0), false, { percent: 0, opacity: 0.05, color: '#22c55e' }],
    [
      'nothing yet, running',
      progress(0, 0),
      true,
      { percent: 20, opacity: 0.15, color: '#22c55e' },
    ],
    [
      'a quarter, running',
      progress(25, 25),
      true,
      { percent: 25, opacity: 0.15, color: '#22c55e' },
    ],
    [
      'far over the target',
      progress(100, 300, 'danger'),
      false,
      { percent: 100, opacity: 0.45, color: '#ef4444' },
    ],
    [
      'warning at 80 %',
      progress(80, 80, 'warning'),
      true,
      { percent: 80, opacity: 0.21, color: '#eab308' },
    ],
  ])('%s', (_name, value, running, expected) => {
    const fill = goalFill(value, running);
    expect(fill.percent).toBe(expected.percent);
    expect(fill.opacity).toBeCloseTo(expected.opacity, 10);
    expect(fill.color).toBe(expected.color);
  });
});

describe('nextDrawnFill', () => {
  const fill = (percent: number, opacity = 0.2, color = '#22c55e') => ({ percent, opacity, color });
  const drawn = fill(50);

  // A 100 px tile: one per cent of height is one pixel.
  it.each([
    ['nothing drawn yet', null, fill(50.01), fill(50.01)],
    ['a sliver of height', drawn, fill(50.4), drawn],
    ['half a pixel of height', drawn, fill(50.5), fill(50.5)],
    ['a sliver of strength', drawn, fill(50, 0.2 + 1 / 300), drawn],
    ['an alpha level of strength', drawn, fill(50, 0.2 + 1 / 250), fill(50, 0.2 + 1 / 250)],
    ['a new status colour', drawn, fill(50, 0.2, '#eab308'), fill(50, 0.2, '#eab308')],
  ])('%s', (_name, before, next, expected) => {
    expect(nextDrawnFill(before, next, 100)).toEqual(expected);
  });

  it('follows a running goal in whole steps, never falling far behind', () => {
    let shown = fill(20, 0.15);
    const changes: number[] = [];
    // A 60-minute goal on a 100 px tile, one tick a second for ten minutes.
    for (let second = 0; second <= 600; second += 1) {
      const exact = fill(20 + (second / 3600) * 100, 0.15);
      const next = nextDrawnFill(shown, exact, 100);
      if (next !== shown) changes.push(second);
      shown = next;
      expect(Math.abs(exact.percent - shown.percent)).toBeLessThan(0.5);
    }
    expect(changes.length).toBeGreaterThan(25);
    expect(changes.length).toBeLessThan(40);
  });
});

describe('moveByKey', () => {
  const rows = { first: 0, last: 3 };
  it.each<[string, number, ArrowKey, number, number]>([
    ['right within a row', 0, 'ArrowRight', 4, 1],
    ['left stops at the first column', 4 * 0, 'ArrowLeft', 4, 0],
    ['right stops at the last drawn column', 3, 'ArrowRight', 4, 3],
    // Visual cell (row 1, col 0) in 4 columns is logical index 4: col 4 of row 0.
    ['down one visual row', 0, 'ArrowDown', 4, 4],
    ['up stops at the first drawn row', 2, 'ArrowUp', 4, 2],
    ['down stops at the last drawn row', 13, 'ArrowDown', 4, 13],
    ['down in twelve columns is the next logical row', 5, 'ArrowDown', 12, 17],
  ])('%s', (_case, from, key, columns, to) => {
    expect(moveByKey(from, key, columns, rows)).toBe(to);
  });

  it('names the cell as drawn', () => {
    expect(describeCell(13, 4)).toBe('row 4, column 2');
    expect(describeCell(13, 12)).toBe('row 2, column 2');
  });
});
