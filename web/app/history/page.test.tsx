import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { renderApp, resetFrame, storeSession } from '@/components/test-support/render-app';
import type { TimeEntry } from '@/core/records';
import { deferred, jsonResponse, SAMPLE_USER, type Handler } from '@/core/test-helpers';

/** A socket that never opens: the screen must work from the service's answers alone. */
class SilentSocket {
  readyState = 0;
  onopen = null;
  onclose = null;
  onmessage = null;
  onerror = null;
  send = vi.fn();
  close = vi.fn();
  addEventListener = vi.fn();
  removeEventListener = vi.fn();
}

const SLOW = { timeout: 10_000 };

function entry(id: number, day: string, name: string): TimeEntry {
  return {
    id,
    activity_id: 1,
    start_time: new Date(`${day}T09:00:00`).toISOString(),
    end_time: new Date(`${day}T10:00:00`).toISOString(),
    is_active: false,
    activity_name: name,
    activity_icon: null,
    activity_icon_color: null,
  };
}

type DayAnswer = () => Response | Promise<Response>;

/** A service whose by-date answers the test decides, day by day. */
function historyService(days: Record<string, DayAnswer>, adjust?: Handler): Handler {
  return (request) => {
    const [path, query = ''] = request.path.split('?');
    if (path === 'time-tracking/adjust-boundary/' && adjust) return adjust(request);
    if (path === 'auth/profile/') return jsonResponse(200, { user: SAMPLE_USER });
    if (path === 'activities/' || path === 'areas/') return jsonResponse(200, []);
    if (path === 'time-tracking/current/') return jsonResponse(200, null);
    if (path === 'time-tracking/entries/by-date/') {
      const day = new URLSearchParams(query).get('date') ?? '';
      const answer = days[day];
      return answer ? answer() : jsonResponse(200, []);
    }
    return jsonResponse(404, { detail: 'Not found.' });
  };
}

async function openAt(path: string, service: Handler) {
  const rendered = renderApp('/history', { service });
  await screen.findByRole('heading', { level: 1, name: 'History' }, SLOW);
  await act(() => rendered.router.navigate(path));
  return rendered;
}

const shownDay = () =>
  document.querySelector('[data-slot="day-timeline"]')?.getAttribute('data-day');

beforeEach(() => {
  resetFrame();
  vi.stubGlobal('WebSocket', SilentSocket);
  storeSession();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('history day view', { timeout: 30_000 }, () => {
  it('answers arriving in reverse order never show one day on another', async () => {
    const first = deferred<Response>();
    const second = deferred<Response>();
    const service = historyService({
      '2025-03-11': () => first.promise,
      '2025-03-10': () => second.promise,
    });
    await openAt('/history?date=2025-03-11', service);
    await waitFor(() => expect(shownDay()).toBe('2025-03-11'), SLOW);
    await userEvent.click(screen.getByRole('button', { name: 'Previous' }));
    await waitFor(() => expect(shownDay()).toBe('2025-03-10'));

    // The later day answers first, then the earlier one: each list stays with its own day.
    await act(async () =>
      second.resolve(jsonResponse(200, [entry(2, '2025-03-10', 'Monday thing')])),
    );
    await screen.findByText('Monday thing');
    await act(async () =>
      first.resolve(jsonResponse(200, [entry(1, '2025-03-11', 'Tuesday thing')])),
    );
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.queryByText('Tuesday thing')).toBeNull();
    expect(screen.getByText('Monday thing')).toBeInTheDocument();
  });

  it('a failed load offers "Try again", which loads the day', async () => {
    let failing = true;
    const service = historyService({
      '2025-03-11': () =>
        failing
          ? jsonResponse(500, { detail: 'The service is down.' })
          : jsonResponse(200, [entry(1, '2025-03-11', 'Recovered entry')]),
    });
    await openAt('/history?date=2025-03-11', service);
    const retry = await screen.findByRole('button', { name: 'Try again' }, SLOW);
    expect(screen.queryByText('Loading...')).toBeNull();
    failing = false;
    await userEvent.click(retry);
    await screen.findByText('Recovered entry', {}, SLOW);
  });

  it('a date that does not exist and an unknown mode show today in day mode', async () => {
    const service = historyService({});
    await openAt('/history?date=2025-02-30&mode=decade', service);
    const today = new Date();
    const key = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
    await waitFor(() => expect(shownDay()).toBe(key), SLOW);
    expect(screen.getByRole('button', { name: 'Next' })).toBeDisabled();
  });

  it('the tour shows its two steps on the day view during onboarding', async () => {
    storeSession({ ...SAMPLE_USER, onboarding_completed: false });
    const service: Handler = (request) => {
      if (request.path.startsWith('auth/profile/'))
        return jsonResponse(200, { user: { ...SAMPLE_USER, onboarding_completed: false } });
      return historyService({})(request);
    };
    await openAt('/history?tour=onboarding&offset=5&total=8', service);
    await screen.findByText('Your History', {}, SLOW);
    const tourNext = screen
      .getAllByRole('button', { name: 'Next' })
      .find((button) => !button.hasAttribute('disabled'));
    if (!tourNext) throw new Error('the tour card has no "Next"');
    await userEvent.click(tourNext);
    await screen.findByText('Navigate History');
    expect(screen.getByRole('button', { name: 'Continue' })).toBeInTheDocument();
  });

  it.each([
    ['accepted', 200, '10:01', false],
    ['refused while the service is down', 503, '10:00', true],
  ] as const)(
    'an arrow key moves a free end a minute; %s',
    async (_name, status, shownEnd, failed) => {
      const sent: unknown[] = [];
      const service = historyService(
        { '2025-03-11': () => jsonResponse(200, [entry(1, '2025-03-11', 'Planning')]) },
        (request) => {
          sent.push(request.body);
          return status === 200
            ? jsonResponse(200, { entry: {}, removed_entry_ids: [] })
            : jsonResponse(status, { detail: 'Service unavailable.' });
        },
      );
      await openAt('/history?date=2025-03-11', service);
      const handle = await screen.findByRole('button', { name: 'Move the end of Planning' }, SLOW);
      handle.focus();
      await userEvent.keyboard('{ArrowUp}');
      await waitFor(() => expect(sent).toHaveLength(1));
      expect(sent[0]).toMatchObject({
        entry_id: 1,
        boundary: 'end',
        new_time: new Date('2025-03-11T10:01:00').toISOString(),
        selected_date: '2025-03-11',
      });
      const block = document.querySelector('[data-entry-id="1"]');
      await waitFor(() => expect(block?.textContent).toContain(shownEnd));
      expect(console.error).toHaveBeenCalledTimes(failed ? 1 : 0);
      // The burst plays only for a closed gap the service accepted; a lone entry closes none.
      expect(document.querySelector('[data-slot="timeline-burst"]')).toBeNull();
    },
  );
});

describe('history address and the browser history', { timeout: 30_000 }, () => {
  const keyOf = (day: Date) =>
    `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-${String(day.getDate()).padStart(2, '0')}`;
  const yesterday = () => {
    const day = new Date();
    day.setDate(day.getDate() - 1);
    return keyOf(day);
  };

  it.each([
    { from: 'Week', to: 'a day long past', day: () => '2025-03-11' },
    { from: 'Month', to: 'a day long past', day: () => '2025-03-11' },
    { from: 'Week', to: 'yesterday', day: yesterday },
    { from: 'Year', to: 'yesterday', day: yesterday },
  ])('Back from $from mode to $to shows that day again', async ({ from: mode, day }) => {
    const rendered = await openAt(`/history?date=${day()}`, historyService({}));
    await waitFor(() => expect(shownDay()).toBe(day()), SLOW);
    await userEvent.click(screen.getByRole('button', { name: 'Day' }));
    await userEvent.click(await screen.findByRole('menuitemradio', { name: mode }));
    await waitFor(() => expect(rendered.router.state.location.search).toContain('mode='));
    await act(() => rendered.router.navigate(-1));
    expect(rendered.router.state.location.search).toBe(`?date=${day()}`);
    await waitFor(() => expect(shownDay()).toBe(day()), SLOW);
  });
});

describe('history at midnight', { timeout: 30_000 }, () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    { mode: 'day', path: '/history', before: '2025-03-11', after: '2025-03-12' },
    { mode: 'week', path: '/history?mode=week', before: '2025-03-11', after: '2025-03-12' },
  ])(
    'a $mode view that follows today moves on at midnight without a new history entry',
    async ({ mode, path, before, after }) => {
      vi.useFakeTimers({
        shouldAdvanceTime: true,
        toFake: ['Date', 'setInterval', 'clearInterval'],
      });
      vi.setSystemTime(new Date(`${before}T23:59:30`));
      const rendered = await openAt(path, historyService({}));
      if (mode === 'day') await waitFor(() => expect(shownDay()).toBe(before), SLOW);
      const entries = rendered.router.state.historyAction;
      const location = rendered.router.state.location;

      vi.setSystemTime(new Date(`${after}T00:00:30`));
      await act(async () => {
        vi.advanceTimersByTime(60_000);
      });

      if (mode === 'day') await waitFor(() => expect(shownDay()).toBe(after));
      // Still the current period: nothing lies ahead of it.
      expect(screen.getByRole('button', { name: 'Next' })).toBeDisabled();
      // The address of a view that follows today names no date, so midnight adds no entry.
      expect(
        `${rendered.router.state.location.pathname}${rendered.router.state.location.search}`,
      ).toBe(path);
      expect(rendered.router.state.location.key).toBe(location.key);
      expect(rendered.router.state.historyAction).toBe(entries);
    },
  );
});
