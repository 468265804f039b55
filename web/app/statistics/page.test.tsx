import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { renderApp, resetFrame, storeSession } from '@/components/test-support/render-app';
import { toDayKey } from '@/core/calendar';
import type { Activity, StatisticsHistory, StatisticsResult, User } from '@/core/records';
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

function activity(id: number, name: string, parent: number | null = null): Activity {
  return {
    id,
    name,
    icon: null,
    icon_color: null,
    parent_id: parent,
    order: id,
    trackable: true,
    assignments: [],
    goal: null,
  };
}

const ACTIVITIES = [activity(1, 'Work'), activity(2, 'Coding', 1), activity(3, 'Mail', 1)];

function stats(label: string, items: [number, string, number][]): StatisticsResult {
  const total = items.reduce((sum, [, , minutes]) => sum + minutes, 0);
  return {
    period: { start: '2020-01-01', end: '2020-01-01', label },
    total_minutes: total,
    items: items.map(([id, name, minutes]) => ({
      id,
      name,
      color: '#2563eb',
      minutes,
      percentage: total > 0 ? (minutes / total) * 100 : 0,
    })),
  };
}

function historyOf(count: number): StatisticsHistory {
  return {
    goal_type: 'minimum',
    data_points: Array.from({ length: count }, (_, index) => ({
      start_date: '2020-01-01',
      end_date: '2020-01-01',
      period_label: `P${index}`,
      minutes: 30,
      goal_minutes: 60,
    })),
  };
}

type Answer = Response | Promise<Response>;

function service(
  statistics: (params: URLSearchParams) => Answer,
  history: (params: URLSearchParams) => Answer = (params) =>
    jsonResponse(200, historyOf(Number(params.get('count') ?? 12))),
  user: User = SAMPLE_USER,
): Handler {
  return (request) => {
    const [path = '', query = ''] = request.path.split('?');
    const params = new URLSearchParams(query);
    if (path === 'auth/profile/') return jsonResponse(200, { user });
    if (path === 'areas/') return jsonResponse(200, []);
    if (path === 'activities/') return jsonResponse(200, ACTIVITIES);
    if (path === 'time-tracking/current/') return jsonResponse(200, null);
    if (path === 'statistics/') return statistics(params);
    if (path === 'statistics/history/') return history(params);
    return jsonResponse(404, { detail: 'Not found.' });
  };
}

const statisticsRequests = (requests: RecordedRequest[]) =>
  requests
    .filter((request) => request.path.startsWith('statistics/?'))
    .map((request) => new URLSearchParams(request.path.split('?')[1]));

const historyRequests = (requests: RecordedRequest[]) =>
  requests
    .filter((request) => request.path.startsWith('statistics/history/'))
    .map((request) => new URLSearchParams(request.path.split('?')[1]));

beforeAll(() => {
  globalThis.ResizeObserver ??= class {
    observe = vi.fn();
    unobserve = vi.fn();
    disconnect = vi.fn();
  };
  Element.prototype.scrollIntoView ??= vi.fn();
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
  await screen.findByRole('heading', { level: 1, name: 'Statistics' }, SLOW);
  return view;
}

const rowNames = () =>
  screen.queryAllByTestId('stats-row').map((row) => row.querySelector('.truncate')?.textContent);

describe('the statistics screen', { timeout: 30_000 }, () => {
  it('lists the items with the total and asks again by area', async () => {
    const { requests } = await open(
      '/statistics',
      service((params) =>
        jsonResponse(
          200,
          params.get('group_by') === 'area'
            ? stats('Today', [[7, 'Health', 45]])
            : stats('Today', [
                [2, 'Coding', 90],
                [3, 'Mail', 30],
              ]),
        ),
      ),
    );
    expect(await screen.findByText('Time Distribution', undefined, SLOW)).toBeInTheDocument();
    expect(rowNames()).toEqual(['Coding', 'Mail']);
    expect(screen.getByTestId('stats-count')).toHaveTextContent('2 items');
    expect(screen.getByTestId('stats-total')).toHaveTextContent('2h');
    const [first] = statisticsRequests(requests);
    expect(first?.get('period_type')).toBe('day');
    expect(first?.get('date')).toBe(toDayKey(new Date()));
    expect(first?.get('week_start_day')).toMatch(/^[0-6]$/);

    await userEvent.setup().click(screen.getByRole('button', { name: 'Area' }));
    await waitFor(() => expect(rowNames()).toEqual(['Health']));
    expect(screen.getByRole('heading', { name: 'Areas' })).toBeInTheDocument();
    expect(screen.getByTestId('stats-count')).toHaveTextContent('1 item');
  });

  it('draws a slice per item and labels the one under the pointer', async () => {
    await open(
      '/statistics',
      service(() =>
        jsonResponse(
          200,
          stats('Today', [
            [2, 'Coding', 90],
            [3, 'Mail', 30],
            [4, 'Idle', 0],
          ]),
        ),
      ),
    );
    const pie = await screen.findByRole('img', { name: 'Time distribution' }, SLOW);
    const slices = () => [...pie.querySelectorAll('[data-slice]')];
    // Items without time take no slice.
    expect(slices().map((slice) => slice.getAttribute('data-slice'))).toEqual(['Coding', 'Mail']);
    const user = userEvent.setup();
    const mail = pie.querySelector('[data-slice="Mail"]') as Element;
    await user.hover(mail);
    expect(mail).toHaveAttribute('data-active', 'true');
    expect(pie.querySelector('[data-slot="slice-label"]')).toHaveTextContent('Mail30m (25.0%)');
    expect(pie.querySelectorAll('[data-active]')).toHaveLength(1);
    await user.unhover(mail);
    expect(pie.querySelectorAll('[data-active]')).toHaveLength(0);
    expect(pie).not.toHaveTextContent('Mail');
  });

  it('without areas has no switch and asks by activity whatever the address says', async () => {
    // The stored session and the service agree: this account does not use areas.
    const user = { ...SAMPLE_USER, use_areas: false };
    storeSession(user);
    const { requests } = await open(
      '/statistics?group=area',
      service(() => jsonResponse(200, stats('Today', [[2, 'Coding', 60]])), undefined, user),
    );
    await screen.findByText('Time Distribution', undefined, SLOW);
    expect(screen.queryByTestId('group-switch')).toBeNull();
    expect(statisticsRequests(requests).map((p) => p.get('group_by'))).toEqual(['activity']);
  });

  it('falls back to today by day for an address that does not parse', async () => {
    const { requests } = await open(
      '/statistics?period=fortnight&date=2026-02-31',
      service(() => jsonResponse(200, stats('Today', []))),
    );
    expect(await screen.findByText('No data for this period', undefined, SLOW)).toBeInTheDocument();
    expect(screen.getByText('Track some time to see statistics here')).toBeInTheDocument();
    const [first] = statisticsRequests(requests);
    expect([first?.get('period_type'), first?.get('date')]).toEqual(['day', toDayKey(new Date())]);
  });

  it('asks nothing for a custom period until both ends are chosen', async () => {
    const { requests } = await open(
      '/statistics?period=custom&start=2026-03-10&end=2026-03-01',
      service(() => jsonResponse(200, stats('Custom', [[2, 'Coding', 60]]))),
    );
    expect(
      await screen.findByText('Select start and end dates to view statistics', undefined, SLOW),
    ).toBeInTheDocument();
    expect(statisticsRequests(requests)).toEqual([]);
    // The end's calendar refuses days before the start.
    await userEvent.setup().click(screen.getByTestId('custom-end'));
    const before = await screen.findByRole('button', { name: /March 9/ }, SLOW);
    expect(before).toBeDisabled();
    expect(screen.getByRole('button', { name: /March 12/ })).toBeEnabled();
  });

  it('shows a failure, and clears it when the next period loads', async () => {
    const { requests } = await open(
      '/statistics?date=2026-03-04',
      service((params) =>
        params.get('date') === '2026-03-04'
          ? jsonResponse(500, { detail: 'Boom' })
          : jsonResponse(200, stats('Yesterday', [[2, 'Coding', 60]])),
      ),
    );
    expect(await screen.findByText('Failed to load statistics', undefined, SLOW)).toBeVisible();
    await userEvent.setup().click(screen.getByRole('button', { name: 'Previous' }));
    await waitFor(() => expect(rowNames()).toEqual(['Coding']));
    expect(screen.queryByText('Failed to load statistics')).toBeNull();
    expect(statisticsRequests(requests).map((p) => p.get('date'))).toEqual([
      '2026-03-04',
      '2026-03-03',
    ]);
  });

  it('keeps the last result dimmed while stepping, and draws only the current period', async () => {
    const waiting = new Map<string, ReturnType<typeof deferred<Response>>>();
    await open(
      '/statistics?date=2026-03-04',
      service((params) => {
        const date = params.get('date') ?? '';
        if (date === '2026-03-04') return jsonResponse(200, stats('Wed', [[2, 'Coding', 60]]));
        const answer = deferred<Response>();
        waiting.set(date, answer);
        return answer.promise;
      }),
    );
    await waitFor(() => expect(rowNames()).toEqual(['Coding']));
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Previous' }));
    await user.click(screen.getByRole('button', { name: 'Previous' }));
    expect(screen.getByTestId('stats-results')).toHaveAttribute('data-stale', 'true');
    expect(rowNames()).toEqual(['Coding']);
    // The newer period answers first, the older one after it.
    await act(async () => {
      waiting.get('2026-03-02')?.resolve(jsonResponse(200, stats('Mon', [[3, 'Mail', 20]])));
    });
    await waitFor(() => expect(rowNames()).toEqual(['Mail']));
    await act(async () => {
      waiting.get('2026-03-03')?.resolve(jsonResponse(200, stats('Tue', [[1, 'Work', 5]])));
    });
    expect(rowNames()).toEqual(['Mail']);
    expect(screen.getByTestId('stats-results')).not.toHaveAttribute('data-stale');
  });

  it('serves a period fetched a moment ago from the cache', async () => {
    const { requests } = await open(
      '/statistics?date=2026-03-04',
      service((params) => jsonResponse(200, stats(params.get('date') ?? '', [[2, 'Coding', 60]]))),
    );
    await waitFor(() => expect(rowNames()).toEqual(['Coding']));
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Previous' }));
    await screen.findByText('2026-03-03', undefined, SLOW);
    await user.click(screen.getByRole('button', { name: 'Next' }));
    expect(screen.getByText('2026-03-04')).toBeInTheDocument();
    expect(statisticsRequests(requests)).toHaveLength(2);
  });

  it('lists the tree with sums, remembers the choice, and collapses a branch', async () => {
    await open(
      '/statistics',
      service(() =>
        jsonResponse(
          200,
          stats('Today', [
            [2, 'Coding', 90],
            [3, 'Mail', 30],
          ]),
        ),
      ),
    );
    await waitFor(() => expect(rowNames()).toEqual(['Coding', 'Mail']));
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: /Tree/ }));
    expect(rowNames()).toEqual(['Work', 'Coding', 'Mail']);
    expect(localStorage.getItem('statistics-activity-view-mode')).toBe('tree');
    expect(screen.getByText('(sum)')).toBeInTheDocument();
    expect(screen.getByTestId('stats-count')).toHaveTextContent('3 items');
    await user.click(screen.getByRole('button', { name: 'Collapse Work' }));
    expect(rowNames()).toEqual(['Work']);
    expect(screen.queryByTestId('history-dialog')).toBeNull();
  });
});

describe('the history dialog', { timeout: 30_000 }, () => {
  it('asks 30 days, zooms by 4 between its limits, and pages back and forth', async () => {
    const { requests } = await open(
      '/statistics',
      service(() => jsonResponse(200, stats('Today', [[2, 'Coding', 90]]))),
    );
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: /Coding/ }, SLOW));
    const dialog = await screen.findByTestId('history-dialog');
    await within(dialog).findByTestId('goal-badge');
    expect(within(dialog).getByTestId('goal-badge')).toHaveTextContent('Min');
    const last = () => historyRequests(requests).at(-1);
    expect([last()?.get('item_type'), last()?.get('item_id'), last()?.get('count')]).toEqual([
      'activity',
      '2',
      '30',
    ]);
    expect(last()?.has('offset')).toBe(false);

    const zoomOut = within(dialog).getByRole('button', { name: 'Zoom out (show more periods)' });
    await user.click(zoomOut);
    await waitFor(() => expect(last()?.get('count')).toBe('34'));
    const older = within(dialog).getByRole('button', { name: 'Show older periods' });
    const newer = within(dialog).getByRole('button', { name: 'Show newer periods' });
    expect(newer).toBeDisabled();
    await waitFor(() => expect(older).toBeEnabled());
    await user.click(older);
    await waitFor(() => expect(last()?.get('offset')).toBe('34'));
    await waitFor(() => expect(newer).toBeEnabled());

    await user.click(within(dialog).getByRole('button', { name: 'Months' }));
    await waitFor(() => expect(last()?.get('count')).toBe('12'));
    expect([last()?.get('period_type'), last()?.has('offset')]).toEqual(['month', false]);
    const zoomIn = within(dialog).getByRole('button', { name: 'Zoom in (show fewer periods)' });
    await waitFor(() => expect(zoomIn).toBeEnabled());
    await user.click(zoomIn);
    await waitFor(() => expect(zoomIn).toBeEnabled());
    await user.click(zoomIn);
    await waitFor(() => expect(last()?.get('count')).toBe('4'));
    expect(zoomIn).toBeDisabled();
  });

  it('draws only the answer to the latest request', async () => {
    const answers: ReturnType<typeof deferred<Response>>[] = [];
    await open(
      '/statistics',
      service(
        () => jsonResponse(200, stats('Today', [[2, 'Coding', 90]])),
        () => {
          const answer = deferred<Response>();
          answers.push(answer);
          return answer.promise;
        },
      ),
    );
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: /Coding/ }, SLOW));
    const dialog = await screen.findByTestId('history-dialog');
    expect(within(dialog).getByText('Loading historical data...')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: 'Weeks' }));
    await user.click(within(dialog).getByRole('button', { name: 'Months' }));
    await waitFor(() => expect(answers).toHaveLength(3));
    await act(async () => answers[2]?.resolve(jsonResponse(200, historyOf(12))));
    await waitFor(() =>
      expect(within(dialog).getByTestId('history-chart')).toHaveAttribute('data-points', '12'),
    );
    await act(async () => {
      answers[1]?.resolve(jsonResponse(200, historyOf(5)));
      answers[0]?.resolve(jsonResponse(200, historyOf(30)));
    });
    expect(within(dialog).getByTestId('history-chart')).toHaveAttribute('data-points', '12');
  });

  it('shows a failure and stays usable', async () => {
    let fail = true;
    await open(
      '/statistics',
      service(
        () => jsonResponse(200, stats('Today', [[2, 'Coding', 90]])),
        () => (fail ? jsonResponse(500, { detail: 'Boom' }) : jsonResponse(200, historyOf(12))),
      ),
    );
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: /Coding/ }, SLOW));
    const dialog = await screen.findByTestId('history-dialog');
    expect(await within(dialog).findByText('Failed to load historical data')).toBeVisible();
    fail = false;
    await user.click(within(dialog).getByRole('button', { name: 'Weeks' }));
    await within(dialog).findByTestId('history-chart');
    expect(within(dialog).queryByText('Failed to load historical data')).toBeNull();
  });
});
