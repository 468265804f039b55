import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { SessionExpiredError } from '@/core/api-client';

import { ErrorBoundary } from './error-boundary';
import { GlobalErrorHandler } from './global-error-handler';
import { GoogleProvider } from './google-provider';
import { PageVisibilityProvider, usePageVisible } from './page-visibility-provider';

let errorLog: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = '';
  errorLog = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('GlobalErrorHandler', () => {
  function rejection(reason: unknown) {
    const event = new Event('unhandledrejection', { cancelable: true }) as PromiseRejectionEvent;
    Object.defineProperty(event, 'reason', { value: reason });
    window.dispatchEvent(event);
    return event;
  }

  it('swallows an expired session and logs anything else', () => {
    render(<GlobalErrorHandler />);
    const expired = rejection(new SessionExpiredError());
    expect(expired.defaultPrevented).toBe(true);
    expect(errorLog).not.toHaveBeenCalled();

    const other = new Error('network down');
    const event = rejection(other);
    expect(event.defaultPrevented).toBe(false);
    expect(errorLog).toHaveBeenCalledWith('Unhandled promise rejection:', other);
  });

  it('swallows an uncaught expired-session error event', () => {
    render(<GlobalErrorHandler />);
    const event = new ErrorEvent('error', { error: new SessionExpiredError(), cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });

  it('stops listening when it goes away', () => {
    const { unmount } = render(<GlobalErrorHandler />);
    unmount();
    rejection(new Error('late'));
    expect(errorLog).not.toHaveBeenCalled();
  });
});

describe('PageVisibilityProvider', () => {
  function setHidden(hidden: boolean) {
    Object.defineProperty(document, 'visibilityState', {
      configurable: true,
      get: () => (hidden ? 'hidden' : 'visible'),
    });
    document.dispatchEvent(new Event('visibilitychange'));
  }

  afterEach(() => setHidden(false));

  function Visible() {
    return <span>{usePageVisible() ? 'shown' : 'hidden'}</span>;
  }

  it('marks the root while the window is hidden', () => {
    render(
      <PageVisibilityProvider>
        <Visible />
      </PageVisibilityProvider>,
    );
    expect(document.documentElement).not.toHaveClass('page-hidden');
    act(() => setHidden(true));
    expect(document.documentElement).toHaveClass('page-hidden');
    expect(screen.getByText('hidden')).toBeInTheDocument();
    act(() => setHidden(false));
    expect(document.documentElement).not.toHaveClass('page-hidden');
  });

  it.each([
    ['true', true],
    ['false', false],
    [null, false],
  ])('a stored reduced-animations %j sets the class: %s', (stored, on) => {
    if (stored !== null) localStorage.setItem('reduced-animations', stored);
    render(<PageVisibilityProvider>{null}</PageVisibilityProvider>);
    expect(document.documentElement.classList.contains('reduced-animations')).toBe(on);
  });
});

describe('ErrorBoundary', () => {
  it('replaces a failing page with the error screen', () => {
    function Broken(): never {
      throw new Error('render failed');
    }
    render(
      <ErrorBoundary>
        <Broken />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('heading', { name: 'Something went wrong' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Sign In' })).toBeInTheDocument();
    expect(errorLog).toHaveBeenCalledWith(
      'ErrorBoundary caught an error:',
      expect.objectContaining({ message: 'render failed' }),
      expect.stringContaining('Broken'),
    );
  });
});

describe('GoogleProvider', () => {
  it.each([
    ['without a client id', ''],
    ["with the local stand-in's client id", 'velmora-local-google'],
  ])('loads nothing %s', (_case, clientId) => {
    render(
      <GoogleProvider clientId={clientId}>
        <p>page</p>
      </GoogleProvider>,
    );
    expect(screen.getByText('page')).toBeInTheDocument();
    expect(document.querySelectorAll('script')).toHaveLength(0);
  });

  it('loads the sign-in library with a client id', () => {
    render(
      <GoogleProvider clientId="client-1.apps.example">
        <p>page</p>
      </GoogleProvider>,
    );
    expect(screen.getByText('page')).toBeInTheDocument();
    expect(document.querySelector('script[src*="accounts.google.com"]')).not.toBeNull();
  });

  it('loads nothing inside the desktop host, where sign-in runs in the browser', () => {
    vi.stubGlobal('__HOST_BRIDGE__', { label: 'main' });
    render(
      <GoogleProvider clientId="client-1.apps.example">
        <p>page</p>
      </GoogleProvider>,
    );
    expect(screen.getByText('page')).toBeInTheDocument();
    expect(document.querySelector('script[src*="accounts.google.com"]')).toBeNull();
  });
});
