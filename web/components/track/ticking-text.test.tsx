import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { goalProgress } from './goal';
import { GoalPill } from './goal-pill';
import { TrackedTimeDisplay } from './tracked-time-badge';

describe('a running total', () => {
  it.each([
    [
      'a plain total',
      <TrackedTimeDisplay key="t" totalSeconds={3723} goal={null} live />,
      '1h 2m 3s',
    ],
    [
      'a goal pill',
      <GoalPill
        key="p"
        totalSeconds={754}
        targetMinutes={60}
        goalType="minimum"
        progress={goalProgress(754 / 60, 60, 'minimum')}
        live
      />,
      '12:34',
    ],
  ])('in %s reads as its time once and sizes its box by a copy of zeros', (_, element, time) => {
    const { container } = render(element);
    const box = container.querySelector<HTMLElement>('.ticking-text');
    expect(box?.textContent).toBe(time);
    expect(box?.dataset.shape).toBe(time.replace(/\d/g, '0'));
    expect(container.textContent).not.toContain(box?.dataset.shape);
  });

  it('moves a live goal fill without easing, a still one with it', () => {
    const pill = (live: boolean) =>
      render(
        <GoalPill
          totalSeconds={1800}
          targetMinutes={60}
          goalType="minimum"
          progress={goalProgress(30, 60, 'minimum')}
          live={live}
        />,
      ).container.querySelector<HTMLElement>('[data-slot="goal-pill-fill"]');
    expect(pill(true)?.style.transform).toBe('scaleX(0.5)');
    expect(pill(true)?.className).not.toMatch(/transition/);
    expect(pill(false)?.className).toMatch(/transition-transform/);
  });
});
