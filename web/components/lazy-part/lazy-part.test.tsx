import { act, render, screen } from '@testing-library/react';
import { Component, type ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { lazyPart, prefetchWhenIdle, useLazyPart, type LazyPart } from './lazy-part';

interface Greeting {
  Greeting: () => ReactNode;
}
const greeting: Greeting = { Greeting: () => <p>Hello</p> };

/** An importer whose answers the test hands out one by one. */
function controlledImporter() {
  const calls: { resolve: (value: Greeting) => void; reject: (error: Error) => void }[] = [];
  const importer = vi.fn(
    () =>
      new Promise<Greeting>((resolve, reject) => {
        calls.push({ resolve, reject });
      }),
  );
  return { importer, calls };
}

function Part({ part, wanted }: { part: LazyPart<Greeting>; wanted: boolean }) {
  const module = useLazyPart(part, wanted);
  return module ? <module.Greeting /> : <p>Waiting</p>;
}

class Boundary extends Component<{ children: ReactNode }, { error: Error | null }> {
  override state = { error: null as Error | null };
  static getDerivedStateFromError(error: Error) {
    return { error };
  }
  override render() {
    return this.state.error ? <p>Failed: {this.state.error.message}</p> : this.props.children;
  }
}

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('lazy parts', () => {
  it('fetch once for any number of callers and keep the module', async () => {
    const { importer, calls } = controlledImporter();
    const part = lazyPart(importer);
    const first = part.load();
    const second = part.load();
    expect(importer).toHaveBeenCalledTimes(1);
    expect(part.loaded()).toBeNull();
    calls[0]?.resolve(greeting);
    await expect(first).resolves.toBe(greeting);
    await expect(second).resolves.toBe(greeting);
    expect(part.loaded()).toBe(greeting);
    await part.load();
    expect(importer).toHaveBeenCalledTimes(1);
  });

  it('try again after a failed fetch', async () => {
    const { importer, calls } = controlledImporter();
    const part = lazyPart(importer);
    const failed = part.load();
    calls[0]?.reject(new Error('offline'));
    await expect(failed).rejects.toThrow('offline');
    const retried = part.load();
    expect(importer).toHaveBeenCalledTimes(2);
    calls[1]?.resolve(greeting);
    await expect(retried).resolves.toBe(greeting);
  });

  it('are not fetched until wanted, then render once they arrive', async () => {
    const { importer, calls } = controlledImporter();
    const part = lazyPart(importer);
    const { rerender } = render(<Part part={part} wanted={false} />);
    expect(importer).not.toHaveBeenCalled();
    rerender(<Part part={part} wanted />);
    expect(screen.getByText('Waiting')).toBeInTheDocument();
    await act(async () => calls[0]?.resolve(greeting));
    expect(screen.getByText('Hello')).toBeInTheDocument();
  });

  it('render in the first pass once loaded, with no waiting frame', async () => {
    const part = lazyPart(() => Promise.resolve(greeting));
    await part.load();
    render(<Part part={part} wanted={false} />);
    expect(screen.getByText('Hello')).toBeInTheDocument();
  });

  it('hand a failed wanted fetch to the error boundary', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { importer, calls } = controlledImporter();
    const part = lazyPart(importer);
    render(
      <Boundary>
        <Part part={part} wanted />
      </Boundary>,
    );
    await act(async () => calls[0]?.reject(new Error('chunk missing')));
    expect(screen.getByText('Failed: chunk missing')).toBeInTheDocument();
  });
});

describe('prefetching when idle', () => {
  it('fetches the parts one after another in idle time, skipping loaded ones', async () => {
    const idle: (() => void)[] = [];
    vi.stubGlobal('requestIdleCallback', (run: () => void) => idle.push(run));
    vi.stubGlobal('cancelIdleCallback', vi.fn());
    const first = controlledImporter();
    const loadedAlready = lazyPart(() => Promise.resolve(greeting));
    await loadedAlready.load();
    const second = controlledImporter();
    const parts = [lazyPart(first.importer), loadedAlready, lazyPart(second.importer)];

    prefetchWhenIdle(parts);
    expect(first.importer).not.toHaveBeenCalled();
    idle.shift()?.();
    expect(first.importer).toHaveBeenCalledTimes(1);
    // A failed fetch does not stop the rest.
    await act(async () => first.calls[0]?.reject(new Error('offline')));
    idle.shift()?.();
    idle.shift()?.();
    expect(second.importer).toHaveBeenCalledTimes(1);
    vi.unstubAllGlobals();
  });

  it('fetches nothing once cancelled', () => {
    const idle: (() => void)[] = [];
    const cancel = vi.fn();
    vi.stubGlobal('requestIdleCallback', (run: () => void) => idle.push(run));
    vi.stubGlobal('cancelIdleCallback', cancel);
    const { importer } = controlledImporter();
    const stop = prefetchWhenIdle([lazyPart(importer)]);
    stop();
    expect(cancel).toHaveBeenCalledTimes(1);
    // A callback the browser had already queued does nothing either.
    idle.shift()?.();
    expect(importer).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });
});
