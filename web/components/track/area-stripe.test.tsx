import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { areaStripeBackground } from './area-stripe';
import { useReducedAnimations, useReducedAnimationsFlag } from './reduced-animations';

const areas = [
  { id: 1, color: '#111111' },
  { id: 2, color: '#222222' },
  { id: 3, color: null },
];

describe('areaStripeBackground', () => {
  it.each([
    ['running wins over areas', [{ area_id: 1, percentage: 100 }], true, true, '#ef4444'],
    ['running without areas', [], true, false, '#ef4444'],
    ['no areas in use', [{ area_id: 1, percentage: 100 }], false, false, 'transparent'],
    ['no assignment', [], false, true, 'transparent'],
    ['one area', [{ area_id: 2, percentage: 100 }], false, true, '#222222'],
    ['one area without colour', [{ area_id: 3, percentage: 100 }], false, true, '#3b82f6'],
    ['one unknown area', [{ area_id: 9, percentage: 100 }], false, true, 'transparent'],
    [
      'split in bands, unknown area grey',
      [
        { area_id: 1, percentage: 60 },
        { area_id: 9, percentage: 40 },
      ],
      false,
      true,
      'linear-gradient(to bottom, #111111 0%, #111111 60%, #6b7280 60%, #6b7280 100%)',
    ],
  ])('%s', (_name, assignments, running, useAreas, expected) => {
    expect(areaStripeBackground({ assignments }, areas, { running, useAreas })).toBe(expected);
  });
});

describe('reduced animations', () => {
  afterEach(() => {
    localStorage.clear();
    document.documentElement.classList.remove('reduced-animations');
  });

  it('the setting starts from storage and writes the class and the value on change', () => {
    localStorage.setItem('reduced-animations', 'true');
    let api: ReturnType<typeof useReducedAnimations> | undefined;
    function Probe() {
      api = useReducedAnimations();
      return null;
    }
    render(<Probe />);
    expect(api?.isReduced).toBe(true);
    expect(document.documentElement).toHaveClass('reduced-animations');
    act(() => api?.toggle());
    expect(document.documentElement).not.toHaveClass('reduced-animations');
    expect(localStorage.getItem('reduced-animations')).toBe('false');
    act(() => api?.setReduced(true));
    expect(localStorage.getItem('reduced-animations')).toBe('true');
  });

  it('the flag follows changes made in another window', () => {
    function Probe() {
      return <span data-testid="flag">{String(useReducedAnimationsFlag())}</span>;
    }
    const view = render(<Probe />);
    expect(view.getByTestId('flag')).toHaveTextContent('false');
    localStorage.setItem('reduced-animations', 'true');
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'reduced-animations' }));
    });
    expect(view.getByTestId('flag')).toHaveTextContent('true');
  });
});
