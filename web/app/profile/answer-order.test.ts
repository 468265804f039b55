import { describe, expect, it } from 'vitest';

import { AnswerOrder } from './answer-order';

describe('AnswerOrder', () => {
  it.each([
    ['in order', [1, 2], [true, true]],
    ['the later request answers first', [2, 1], [true, false]],
    ['three, the middle one last', [1, 3, 2], [true, true, false]],
  ])('%s', (_, arrivals, accepted) => {
    const order = new AnswerOrder();
    const tickets = arrivals.map(() => order.take());
    expect(arrivals.map((n) => order.accept(tickets[n - 1] ?? 0))).toEqual(accepted);
  });
});
