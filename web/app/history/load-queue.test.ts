import { describe, expect, it } from 'vitest';

import { deferred } from '@/core/test-helpers';

import { LoadQueue } from './load-queue';

function harness() {
  const started: string[] = [];
  const pending = new Map<string, ReturnType<typeof deferred<undefined>>>();
  const failures: string[] = [];
  const queue = new LoadQueue(
    (key) => {
      started.push(key);
      const gate = deferred<undefined>();
      pending.set(key, gate);
      return gate.promise;
    },
    (key) => failures.push(key),
  );
  const settle = async (key: string, fail = false) => {
    const gate = pending.get(key);
    if (fail) gate?.reject(new Error('down'));
    else gate?.resolve(undefined);
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  return { queue, started, settle, failures };
}

describe('the load queue', () => {
  it('keeps four in flight, in the order asked, and starts the next as one ends', async () => {
    const { queue, started, settle } = harness();
    queue.request(['d1', 'd2', 'd3', 'd4', 'd5', 'd6']);
    expect(started).toEqual(['d1', 'd2', 'd3', 'd4']);
    expect(queue.active).toBe(4);
    await settle('d2');
    expect(started).toEqual(['d1', 'd2', 'd3', 'd4', 'd5']);
  });

  it('asks once per key during a burst of requests for the same keys', async () => {
    const { queue, started, settle } = harness();
    for (let i = 0; i < 5; i += 1) queue.request(['a', 'b', 'c', 'd', 'e']);
    expect(started).toEqual(['a', 'b', 'c', 'd']);
    await settle('a');
    await settle('b');
    expect(started).toEqual(['a', 'b', 'c', 'd', 'e']);
  });

  it('a newer request moves its keys to the front; dropped keys are forgotten', async () => {
    const { queue, started, settle } = harness();
    queue.request(['a', 'b', 'c', 'd', 'old1', 'old2']);
    queue.keepOnly(['new']);
    queue.request(['new']);
    await settle('a');
    expect(started).toEqual(['a', 'b', 'c', 'd', 'new']);
  });

  it('reports a failure and carries on; a stopped queue starts nothing more', async () => {
    const { queue, started, settle, failures } = harness();
    queue.request(['a', 'b', 'c', 'd', 'e', 'f']);
    await settle('a', true);
    expect(failures).toEqual(['a']);
    queue.stop();
    await settle('b');
    expect(started).toEqual(['a', 'b', 'c', 'd', 'e']);
  });
});
