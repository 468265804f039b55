import { describe, expect, it } from 'vitest';

import {
  clickPasses,
  counterText,
  dialogScrollTop,
  hasBackButton,
  insideScrollArea,
  nextIndex,
  placeCard,
  previousIndex,
  scrollBlockFor,
  startIndex,
  type Rect,
  type TourStep,
} from './tour-engine';

/** Steps named by letter; a lower-case letter is a step whose condition fails. */
function steps(pattern: string): TourStep[] {
  return [...pattern].map((letter) => ({
    id: letter,
    title: letter,
    body: '',
    ...(letter === letter.toLowerCase() ? { condition: () => false } : {}),
  }));
}

describe('moving through the steps', () => {
  it.each([
    ['ABC', false, 0],
    ['aBC', false, 0],
    ['ABC', true, 2],
    ['ABc', true, 1],
    ['Abc', true, 0],
    ['abc', true, 2],
    ['', false, -1],
    ['', true, -1],
  ])('%s with startFromEnd %s opens on step %i', (pattern, fromEnd, index) => {
    expect(startIndex(steps(pattern), fromEnd)).toBe(index);
  });

  it.each([
    ['ABC', 0, 1],
    ['AbC', 0, 2],
    ['AbcD', 0, 3],
    ['ABc', 1, null],
    ['ABC', 2, null],
    ['abc', -1, null],
  ])('forward from %s step %i goes to %s', (pattern, from, to) => {
    expect(nextIndex(steps(pattern), from)).toBe(to);
  });

  it.each([
    ['ABC', 2, 1],
    ['AbC', 2, 0],
    ['aBC', 1, null],
    ['ABC', 0, null],
    ['abC', 2, null],
  ])('back from %s step %i goes to %s', (pattern, from, to) => {
    expect(previousIndex(steps(pattern), from)).toBe(to);
  });

  it('asks a condition again at every move, so a step can come and go', () => {
    let shown = false;
    const tour: TourStep[] = [
      { id: 'a', title: '', body: '' },
      { id: 'b', title: '', body: '', condition: () => shown },
      { id: 'c', title: '', body: '' },
    ];
    expect(nextIndex(tour, 0)).toBe(2);
    shown = true;
    expect(nextIndex(tour, 0)).toBe(1);
    expect(previousIndex(tour, 2)).toBe(1);
  });
});

describe('the card', () => {
  it.each([
    [0, 0, 5, '1 / 5'],
    [2, 0, 10, '3 / 10'],
    [2, 3, 10, '6 / 10'],
  ])('offset %i, step %i of %i reads %s', (offset, index, total, text) => {
    expect(counterText(offset, index, total)).toBe(text);
  });

  it.each([
    [{ hasEarlierStep: true, hasPreviousPage: false, anchored: false, wide: true }, true],
    [{ hasEarlierStep: false, hasPreviousPage: true, anchored: false, wide: true }, true],
    [{ hasEarlierStep: false, hasPreviousPage: false, anchored: false, wide: true }, false],
    [{ hasEarlierStep: true, hasPreviousPage: true, anchored: true, wide: true }, false],
    [{ hasEarlierStep: true, hasPreviousPage: false, anchored: true, wide: false }, true],
  ])('Back with %o: %s', (options, shown) => {
    expect(hasBackButton(options)).toBe(shown);
  });
});

const rect = (top: number, left: number, width: number, height: number): Rect => ({
  top,
  left,
  width,
  height,
});

describe('placing the card on a wide window', () => {
  const wide = { width: 1200, height: 800 };
  // Usable bottom: 800 - 64 = 736; the lowest top allowed is 736 - 216 = 520.
  it.each<[string, Rect | null, ReturnType<typeof placeCard>]>([
    ['without a target, centred', null, { kind: 'centered' }],
    [
      'below a target with room under it',
      rect(100, 500, 200, 50),
      { kind: 'anchored', top: 162, left: 410, width: 380 },
    ],
    [
      'below, with exactly 212 pixels left',
      rect(100, 500, 200, 424),
      { kind: 'anchored', top: 520, left: 410, width: 380 },
    ],
    [
      'above a low target',
      rect(600, 500, 200, 100),
      { kind: 'anchored', top: 388, left: 410, width: 380 },
    ],
    [
      'above, clamped to the lowest top',
      rect(760, 500, 200, 30),
      { kind: 'anchored', top: 520, left: 410, width: 380 },
    ],
    [
      'at the top beside a tall target',
      rect(100, 500, 200, 600),
      { kind: 'anchored', top: 16, left: 410, width: 380 },
    ],
    [
      'by the visible part of a target that starts above the window',
      rect(-300, 500, 200, 400),
      { kind: 'anchored', top: 112, left: 410, width: 380 },
    ],
    [
      'kept 16 pixels from the left edge',
      rect(100, 0, 40, 40),
      { kind: 'anchored', top: 152, left: 16, width: 380 },
    ],
    [
      'kept 16 pixels from the right edge',
      rect(100, 1150, 40, 40),
      { kind: 'anchored', top: 152, left: 804, width: 380 },
    ],
  ])('%s', (_, target, placement) => {
    expect(placeCard(wide, target)).toEqual(placement);
  });

  it('never goes above 16 pixels on a very short window', () => {
    expect(placeCard({ width: 1200, height: 200 }, rect(50, 500, 100, 20))).toMatchObject({
      top: 16,
    });
  });
});

describe('placing the card on a narrow window', () => {
  const narrow = { width: 400, height: 800 };
  it.each<[string, Rect | null, 'top' | 'bottom']>([
    ['a target low on the window puts it on top', rect(500, 10, 100, 50), 'top'],
    ['a target high on the window puts it at the bottom', rect(100, 10, 100, 50), 'bottom'],
    [
      'a target ending exactly at 55 per cent puts it at the bottom',
      rect(400, 10, 100, 40),
      'bottom',
    ],
    ['no target puts it at the bottom', null, 'bottom'],
  ])('%s', (_, target, kind) => {
    expect(placeCard(narrow, target)).toEqual({ kind, margin: 16 });
  });

  it('switches layout at 640 pixels', () => {
    expect(placeCard({ width: 639, height: 800 }, null).kind).toBe('bottom');
    expect(placeCard({ width: 640, height: 800 }, null).kind).toBe('centered');
  });
});

describe('targets and clicks', () => {
  const area = rect(100, 0, 300, 400);
  it.each([
    ['fully inside', rect(150, 10, 100, 50), true],
    ['touching the edges', rect(100, 0, 300, 400), true],
    ['a pixel over the edge', rect(99, 0, 100, 50), true],
    ['two pixels over the edge', rect(98, 0, 100, 50), false],
    ['scrolled below the area', rect(480, 10, 100, 50), false],
  ])('a target %s counts as shown: %s', (_, target, inside) => {
    expect(insideScrollArea(target, area)).toBe(inside);
  });

  const target = rect(100, 100, 50, 50);
  const press = { insideCard: false, passClicks: true, onTarget: false, targetRect: target };
  it.each([
    ['inside the card', { ...press, passClicks: false, insideCard: true, x: 0, y: 0 }, true],
    ['on the target', { ...press, onTarget: true, x: 120, y: 120 }, true],
    ['8 pixels beside the target', { ...press, x: 92, y: 120 }, true],
    ['9 pixels beside the target', { ...press, x: 91, y: 120 }, false],
    [
      'on the target of a step that holds clicks',
      { ...press, passClicks: false, onTarget: true, x: 120, y: 120 },
      false,
    ],
    ['elsewhere on the page', { ...press, x: 600, y: 600 }, false],
    ['with no target on screen', { ...press, targetRect: null, x: 120, y: 120 }, false],
  ])('a press %s passes: %s', (_, options, passes) => {
    expect(clickPasses(options)).toBe(passes);
  });

  it.each([
    [rect(0, 0, 100, 399), 'center'],
    [rect(0, 0, 100, 401), 'start'],
  ] as const)('a target %o scrolls to the %s', (target, block) => {
    expect(scrollBlockFor(target, { width: 1200, height: 800 })).toBe(block);
  });

  it('puts a dialog target 16 pixels below the top of its scroll area', () => {
    expect(dialogScrollTop(50, rect(400, 0, 10, 10), rect(100, 0, 300, 300))).toBe(334);
  });
});
