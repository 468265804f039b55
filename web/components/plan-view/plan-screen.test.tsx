import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { renderApp, resetFrame, storeSession } from '@/components/test-support/render-app';
import { toDayKey } from '@/core/calendar';
import type { PlanItem, TimeEntry } from '@/core/records';
import {
  deferred,
  jsonResponse,
  SAMPLE_USER,
  type Handler,
  type RecordedRequest,
} from '@/core/test-helpers';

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

function row(id: number, name: string, fields: Partial<PlanItem> = {}): PlanItem {
  return { id, name, icon: null, icon_color: null, parent_id: null, assignments: [], ...fields };
}

function entry(activityId: number): TimeEntry {
  return {
    id: 50 + activityId,
    activity_id: activityId,
    start_time: new Date().toISOString(),
    end_time: null,
    is_active: true,
    activity_name: `A${activityId}`,
  } as TimeEntry;
}

type Answer = Response | Promise<Response>;

function service(
  plan: (path: string, params: URLSearchParams) => Answer,
  options: { running?: TimeEntry | null } = {},
): Handler {
  let running = options.running ?? null;
  return (request) => {
    const [path = '', query = ''] = request.path.split('?');
    const params = new URLSearchParams(query);
    if (path === 'auth/profile/') return jsonResponse(200, { user: SAMPLE_USER });
    if (path === 'areas/') return jsonResponse(200, [{ id: 1, name: 'Work', color: '#2563eb' }]);
    if (path === 'activities/') return jsonResponse(200, []);
    if (path === 'time-tracking/current/') return jsonResponse(200, running);
    if (path === 'time-tracking/start/' || path === 'time-tracking/switch/') {
      running = entry((request.body as { activity_id: number }).activity_id);
      return jsonResponse(200, path.endsWith('start/') ? running : { new_entry: running });
    }
    if (path === 'time-tracking/stop/') {
      running = null;
      return jsonResponse(200, {});
    }
    if (path.startsWith('activities/by-')) return plan(path, params);
    return jsonResponse(404, { detail: 'Not found.' });
  };
}

const planRequests = (requests: RecordedRequest[], kind: string) =>
  requests
    .filter((request) => request.path.startsWith(`activities/by-${kind}/`))
    .map((request) => new URLSearchParams(request.path.split('?')[1]).get('date'));

const rowNames = () =>
  screen.queryAllByTestId('plan-row').map((element) => element.getAttribute('data-activity-id'));

beforeAll(() => {
  globalThis.ResizeObserver ??= class {
    observe = vi.fn();
    unobserve = vi.fn();
    disconnect = vi.fn();
  };
});

beforeEach(() => {
  resetFrame();
  vi.stubGlobal('WebSocket', SilentSocket);
  storeSession(SAMPLE_USER);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const SLOW = { timeout: 10_000 };

async function open(path: string, handler: Handler) {
  const view = renderApp(path, { service: handler });
  await screen.findByTestId(`${path.slice(1).split('?')[0]}-view-content`, undefined, SLOW);
  return view;
}

describe('the weekly plan', { timeout: 30_000 }, () => {
  it('shows the totals, the rows with their chips and parents, and the week', async () => {
    await open(
      '/weekly?date=2026-01-07',
      service(() =>
        jsonResponse(200, [
          row(1, 'Work', {
            weeklyGoalMinutes: 2000,
            assignments: [{ area_id: 1, percentage: 100 }],
          }),
          row(2, 'Coding', { parent_id: 1, weeklyGoalMinutes: 400 }),
          row(3, 'Reading', { parent_id: 99, weeklyGoalMinutes: null }),
          row(4, 'Walks'),
        ]),
      ),
    );
    await waitFor(() => expect(rowNames()).toEqual(['1', '2', '3', '4']));
    expect(screen.getByTestId('scheduled-time')).toHaveTextContent('40h');
    expect(screen.getByTestId('free-time')).toHaveTextContent('128h');
    expect(screen.getByTestId('period-total')).toHaveTextContent('168h');
    expect(screen.getByText('4 activities scheduled')).toBeInTheDocument();
    const [work, coding, reading, walks] = screen.getAllByTestId('plan-row');
    expect(within(coding as HTMLElement).getByText('Work')).toBeInTheDocument();
    expect(within(work as HTMLElement).getByText('33h 20m')).toBeInTheDocument();
    expect((reading as HTMLElement).querySelector('[data-slot="goal-chip"]')).toBeNull();
    expect(within(reading as HTMLElement).queryByText('Work')).toBeNull();
    expect(within(walks as HTMLElement).getByText('No goal')).toBeInTheDocument();
    expect(screen.getByTestId('plan-title').textContent).toMatch(/^Week \d+$/);
  });

  it('shows goals beyond the week as negative free time', async () => {
    await open(
      '/weekly',
      service(() => jsonResponse(200, [row(1, 'Work', { weeklyGoalMinutes: 10200 })])),
    );
    expect(await screen.findByTestId('free-time', undefined, SLOW)).toHaveTextContent('-2h');
  });

  it('draws only the latest week when stepping quickly, and asks again on return', async () => {
    const waiting = new Map<string, ReturnType<typeof deferred<Response>>>();
    const today = toDayKey(new Date());
    const { requests } = await open(
      '/weekly',
      service((_path, params) => {
        const date = params.get('date') ?? '';
        if (date === today) return jsonResponse(200, [row(1, 'Now', { weeklyGoalMinutes: 60 })]);
        const answer = deferred<Response>();
        waiting.set(date, answer);
        return answer.promise;
      }),
    );
    await waitFor(() => expect(rowNames()).toEqual(['1']));
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Next' }));
    await user.click(screen.getByRole('button', { name: 'Next' }));
    expect(screen.getByTestId('plan-cards')).toHaveAttribute('data-stale', 'true');
    const [first, second] = [...waiting.keys()];
    await act(async () => {
      waiting
        .get(second ?? '')
        ?.resolve(jsonResponse(200, [row(3, 'Later', { weeklyGoalMinutes: 5 })]));
    });
    await waitFor(() => expect(rowNames()).toEqual(['3']));
    await act(async () => {
      waiting
        .get(first ?? '')
        ?.resolve(jsonResponse(200, [row(2, 'Soon', { weeklyGoalMinutes: 5 })]));
    });
    expect(rowNames()).toEqual(['3']);

    await user.click(screen.getByRole('button', { name: 'This Week' }));
    await waitFor(() => expect(rowNames()).toEqual(['1']));
    expect(planRequests(requests, 'week')).toEqual([today, first, second, today]);
    expect(screen.getByRole('button', { name: 'This Week' })).toBeDisabled();
  });

  it('shows a failure until the next request', async () => {
    let fail = true;
    await open(
      '/weekly',
      service(() => (fail ? jsonResponse(500, { detail: 'Boom' }) : jsonResponse(200, []))),
    );
    expect(await screen.findByText('Failed to load activities', undefined, SLOW)).toBeVisible();
    fail = false;
    await userEvent.setup().click(screen.getByRole('button', { name: 'Next' }));
    expect(await screen.findByText('No activities scheduled for this week')).toBeVisible();
    expect(screen.getByRole('link', { name: 'Manage Activities' })).toHaveAttribute(
      'href',
      '/settings/activities',
    );
  });

  it('starts, switches and stops the timer from the rows', async () => {
    const { requests } = await open(
      '/weekly',
      service(() =>
        jsonResponse(200, [
          row(1, 'Work', { weeklyGoalMinutes: 60 }),
          row(2, 'Walks', { weeklyGoalMinutes: 60 }),
        ]),
      ),
    );
    await waitFor(() => expect(rowNames()).toEqual(['1', '2']));
    const user = userEvent.setup();
    const tracking = () =>
      requests
        .filter((request) => /time-tracking\/(start|switch|stop)\//.test(request.path))
        .map((request) => request.path);
    const running = () =>
      screen
        .queryAllByTestId('plan-row')
        .filter((element) => element.getAttribute('data-running') === 'true')
        .map((element) => element.getAttribute('data-activity-id'));
    await user.click(screen.getAllByTestId('plan-row')[0] as HTMLElement);
    await waitFor(() => expect(running()).toEqual(['1']));
    await user.click(screen.getAllByTestId('plan-row')[1] as HTMLElement);
    await waitFor(() => expect(running()).toEqual(['2']));
    await user.click(screen.getAllByTestId('plan-row')[1] as HTMLElement);
    await waitFor(() => expect(running()).toEqual([]));
    expect(tracking()).toEqual([
      'time-tracking/start/',
      'time-tracking/switch/',
      'time-tracking/stop/',
    ]);
  });
});

describe('the monthly plan', { timeout: 30_000 }, () => {
  it('counts February 2028 as 29 days and 696 hours', async () => {
    await open(
      '/monthly?date=2028-02-10',
      service(() => jsonResponse(200, [row(1, 'Work', { monthlyGoalMinutes: 600 })])),
    );
    expect(
      await screen.findByText('How your month is allocated (29 days, 696 hours)', undefined, SLOW),
    ).toBeInTheDocument();
    expect(screen.getByTestId('period-total')).toHaveTextContent('696h');
    expect(screen.getByText('Total Month')).toBeInTheDocument();
    expect(screen.getByTestId('free-time')).toHaveTextContent('686h');
  });
});

describe('the daily plan', { timeout: 30_000 }, () => {
  it('reads from the store, and an address that does not parse shows today', async () => {
    const { requests } = await open(
      '/daily?date=tomorrow',
      service(() => jsonResponse(200, [row(1, 'Work', { dailyGoalMinutes: 1500 })])),
    );
    await waitFor(() => expect(rowNames()).toEqual(['1']));
    expect(planRequests(requests, 'date')).toEqual([toDayKey(new Date())]);
    expect(screen.getByTestId('free-time')).toHaveTextContent('-1h');
    expect(screen.getByRole('button', { name: 'Today' })).toBeDisabled();
  });

  it('moves on to the new day after midnight unless the user stepped back', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ['Date', 'setInterval', 'clearInterval'] });
    vi.setSystemTime(new Date(2026, 2, 4, 23, 59, 50));
    try {
      await open(
        '/daily',
        service((_path, params) =>
          jsonResponse(200, [row(Number(params.get('date')?.slice(-2)), 'Day')]),
        ),
      );
      await waitFor(() => expect(rowNames()).toEqual(['4']));
      vi.setSystemTime(new Date(2026, 2, 5, 0, 0, 5));
      await act(async () => {
        vi.advanceTimersByTime(10_000);
      });
      await waitFor(() => expect(rowNames()).toEqual(['5']));

      await userEvent
        .setup({ advanceTimers: vi.advanceTimersByTime })
        .click(screen.getByRole('button', { name: 'Previous' }));
      await waitFor(() => expect(rowNames()).toEqual(['4']));
      vi.setSystemTime(new Date(2026, 2, 6, 0, 0, 5));
      await act(async () => {
        vi.advanceTimersByTime(10_000);
      });
      expect(rowNames()).toEqual(['4']);
    } finally {
      vi.useRealTimers();
    }
  });
});
