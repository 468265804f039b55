import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { renderApp, resetFrame, storeSession } from '@/components/test-support/render-app';
import type { Activity, Area, TimeEntry, User } from '@/core/records';
import { jsonResponse, SAMPLE_USER, type Handler } from '@/core/test-helpers';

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

const AREAS: Area[] = [
  { id: 1, name: 'Work', color: '#2563eb' },
  { id: 2, name: 'Health', color: '#16a34a' },
];

function activity(id: number, name: string, fields: Partial<Activity> = {}): Activity {
  return {
    id,
    name,
    icon: null,
    icon_color: null,
    parent_id: null,
    order: id,
    trackable: true,
    assignments: [],
    goal: null,
    ...fields,
  };
}

const WALK = activity(1, 'Walk to work', {
  assignments: [
    { area_id: 1, percentage: 60 },
    { area_id: 2, percentage: 40 },
  ],
  todayTrackedTime: { hours: 0, minutes: 16, seconds: 40 },
});
const READING = activity(2, 'Reading', { assignments: [{ area_id: 2, percentage: 100 }] });

interface ServiceOptions {
  user?: User;
  activities?: Activity[];
  current?: TimeEntry | null;
  statistics?: { id: number; minutes: number }[];
}

function trackService({
  user = SAMPLE_USER,
  activities = [WALK, READING],
  current = null,
  statistics = [],
}: ServiceOptions = {}): Handler {
  let running = current;
  return (request) => {
    const path = request.path.split('?')[0];
    if (path === 'auth/profile/') return jsonResponse(200, { user });
    if (path === 'activities/') return jsonResponse(200, activities);
    if (path === 'areas/') return jsonResponse(200, AREAS);
    if (path === 'time-tracking/current/') return jsonResponse(200, running);
    if (path === 'time-tracking/tile-positions/') return jsonResponse(200, []);
    if (path === 'statistics/') {
      return jsonResponse(200, {
        period: { start: '', end: '', label: '' },
        total_minutes: 0,
        items: statistics.map((item) => ({ ...item, name: '', color: '#000000', percentage: 0 })),
      });
    }
    if (path === 'time-tracking/start/' && request.method === 'POST') {
      const id = (request.body as { activity_id: number }).activity_id;
      running = entry(id, new Date().toISOString());
      return jsonResponse(201, running);
    }
    if (path === 'time-tracking/stop/' && request.method === 'POST') {
      running = null;
      return jsonResponse(200, {});
    }
    return jsonResponse(404, { detail: 'Not found.' });
  };
}

function entry(activityId: number, start: string): TimeEntry {
  return {
    id: 50,
    activity_id: activityId,
    start_time: start,
    end_time: null,
    is_active: true,
    activity_name: 'Running thing',
    activity_icon: null,
    activity_icon_color: null,
  };
}

beforeEach(() => {
  resetFrame();
  vi.stubGlobal('WebSocket', SilentSocket);
  storeSession();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// The first showing compiles the lazily loaded screen.
const SLOW = { timeout: 10_000 };

/**
 * Opens a screen the way the app reaches it: after the session restore. (A fresh page load of
 * "/track" passes through "/signin" before the restore ends, and its query goes with it.)
 */
async function openInApp(path: string, service: Handler = trackService()) {
  const { router, requests } = renderApp('/history', { service });
  await screen.findByRole('heading', { level: 1, name: 'History' }, SLOW);
  await act(() => router.navigate(path));
  await screen.findByRole('button', { name: /^View: / }, SLOW);
  return { router, requests };
}

const view = () => document.querySelector('[data-slot="activities-view"]');

describe('track screen', { timeout: 30_000 }, () => {
  it('without areas in use opens a stored "areas" view as tiles and offers no "By Area"', async () => {
    localStorage.setItem('activities-view-mode', 'areas');
    const user = { ...SAMPLE_USER, use_areas: false };
    storeSession(user);
    await openInApp('/track', trackService({ user }));
    await screen.findByRole('heading', { level: 1, name: 'Track Activities' }, SLOW);
    expect(view()).toHaveAttribute('data-view-mode', 'tiles');
    await userEvent.click(screen.getByRole('button', { name: 'View: Tiles' }));
    const menu = await screen.findByRole('menu');
    expect(within(menu).queryByText('By Area')).toBeNull();
    expect(within(menu).getByText('A-Z')).toBeInTheDocument();
  });

  it('opens the view menu from the keyboard on the first key, with the chosen option focused', async () => {
    localStorage.setItem('activities-view-mode', 'tiles');
    await openInApp('/track', trackService());
    screen.getByRole('button', { name: 'View: Tiles' }).focus();
    await userEvent.keyboard('{Enter}');
    const menu = await screen.findByRole('menu');
    await waitFor(() =>
      expect(document.activeElement).toBe(
        within(menu).getByRole('menuitemradio', { name: 'Tiles' }),
      ),
    );
    await userEvent.keyboard('{ArrowDown}{Enter}');
    await waitFor(() => expect(view()).toHaveAttribute('data-view-mode', 'tree'));
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'View: Tree' }));
  });

  it('by area: splits a shared activity’s time between the group headers', async () => {
    localStorage.setItem('activities-view-mode', 'areas');
    await openInApp('/track', trackService());
    const work = await screen.findByRole('region', { name: 'Work' }, SLOW);
    const health = screen.getByRole('region', { name: 'Health' });
    // 1,000 seconds: 600 to Work, 400 to Health; the row shows all of it in both.
    await waitFor(() => expect(within(work).getByText('10:00')).toBeInTheDocument());
    expect(within(health).getByText('6:40')).toBeInTheDocument();
    expect(within(work).getByText('16m 40s')).toBeInTheDocument();
    expect(within(health).getByText('16m 40s')).toBeInTheDocument();
  });

  it('a click starts an activity and a click on the running one stops it', async () => {
    localStorage.setItem('activities-view-mode', 'alphabetical');
    const { requests } = await openInApp('/track', trackService());
    const row = await screen.findByRole('button', { name: /Reading/ }, SLOW);
    await userEvent.click(row);
    await waitFor(() => expect(row).toHaveAttribute('data-running', 'true'), SLOW);
    expect(requests.some((r) => r.path === 'time-tracking/start/')).toBe(true);
    await userEvent.click(row);
    await waitFor(() => expect(row).not.toHaveAttribute('data-running'), SLOW);
    expect(requests.some((r) => r.path === 'time-tracking/stop/')).toBe(true);
  });

  it('tree: collapsing a node hides its children and is remembered', async () => {
    localStorage.setItem('activities-view-mode', 'tree');
    const activities = [
      activity(1, 'Sport', { trackable: false }),
      activity(2, 'Tennis', { parent_id: 1 }),
      activity(3, 'Lonely folder', { trackable: false }),
    ];
    await openInApp('/track', trackService({ activities }));
    await screen.findByText('Tennis', {}, SLOW);
    expect(document.querySelector('[data-activity-id="3"]')).toHaveAttribute(
      'aria-disabled',
      'true',
    );
    await userEvent.click(screen.getByRole('button', { name: 'Collapse Sport' }));
    expect(screen.queryByText('Tennis')).toBeNull();
    expect(localStorage.getItem('activities-tree-collapsed-nodes')).toBe('[1]');
  });

  it('week: a running activity with 2 hours in the week, 30 minutes of them running, shows 2:00:00', async () => {
    localStorage.setItem('activities-view-mode', 'tree');
    localStorage.setItem('activities-time-period', 'week');
    const started = new Date(Date.now() - 30 * 60_000).toISOString();
    await openInApp(
      '/track',
      trackService({ current: entry(2, started), statistics: [{ id: 2, minutes: 120 }] }),
    );
    const row = await screen.findByText('Reading', {}, SLOW);
    const node = row.closest('[data-activity-id]') as HTMLElement;
    await waitFor(() => expect(within(node).getByText(/^2:00:0\d$/)).toBeInTheDocument());
  });

  it('shows empty lists with a way to create an activity', async () => {
    localStorage.setItem('activities-view-mode', 'tree');
    await openInApp('/track', trackService({ activities: [] }));
    expect(await screen.findByText('No activities yet.', {}, SLOW)).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Create Activity' })).toHaveAttribute(
      'href',
      '/settings/activities',
    );
  });

  it('"/track?fullscreen=history" opens the history pane in fullscreen; Escape leaves it', async () => {
    await openInApp('/track?fullscreen=history');
    await waitFor(() =>
      expect(document.documentElement).toHaveAttribute('data-fullscreen', 'true'),
    );
    expect(document.querySelector('[data-slot="fullscreen-strip"]')).toHaveAttribute(
      'data-pane',
      'history',
    );
    expect(window.location.pathname + window.location.search).toBe('/track');
    expect(screen.getByRole('button', { name: 'Show history' })).toBeDisabled();
    await userEvent.keyboard('{ArrowLeft}');
    expect(document.querySelector('[data-slot="fullscreen-strip"]')).toHaveAttribute(
      'data-pane',
      'tracking',
    );
    await userEvent.keyboard('{Escape}');
    expect(document.documentElement).not.toHaveAttribute('data-fullscreen');
    expect(screen.getByTitle('Fullscreen')).toBeInTheDocument();
  });

  it('fullscreen moves focus into the shown pane, keeps the other inert, and gives focus back', async () => {
    await openInApp('/track');
    const button = await screen.findByTitle('Fullscreen', {}, SLOW);
    button.focus();
    await userEvent.keyboard('{Enter}');
    const pane = (name: string) =>
      document.querySelector<HTMLElement>(`[data-pane-name="${name}"]`);
    await waitFor(() => expect(document.activeElement).toBe(pane('tracking')));
    expect(pane('history')).toHaveAttribute('inert');
    expect(pane('tracking')).not.toHaveAttribute('inert');

    await userEvent.keyboard('{ArrowRight}');
    await waitFor(() => expect(document.activeElement).toBe(pane('history')));
    expect(pane('tracking')).toHaveAttribute('inert');

    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(document.activeElement).toBe(screen.getByTitle('Fullscreen')));
  });

  it.each(['1', 'tracking', ''])(
    '"/track?fullscreen=%s" stays out of fullscreen and drops the parameter',
    async (value) => {
      await openInApp(`/track?fullscreen=${value}`);
      expect(await screen.findByTitle('Fullscreen', {}, SLOW)).toBeInTheDocument();
      expect(document.documentElement).not.toHaveAttribute('data-fullscreen');
      expect(window.location.pathname + window.location.search).toBe('/track');
    },
  );

  it('fullscreen wheel: 60 switches nothing, two of 50 within 150 ms switch to history', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      await openInApp('/track');
      fireEvent.click(await screen.findByTitle('Fullscreen', {}, SLOW));
      const layer = await waitFor(() => {
        const found = document.querySelector('[data-slot="fullscreen-layer"]');
        if (!(found instanceof HTMLElement)) throw new Error('no layer yet');
        return found;
      }, SLOW);
      const strip = () => document.querySelector('[data-slot="fullscreen-strip"]');
      const wheel = (deltaX: number) =>
        act(() => {
          layer.dispatchEvent(new WheelEvent('wheel', { deltaX, bubbles: true }));
        });
      await wheel(60);
      await act(() => vi.advanceTimersByTimeAsync(200));
      expect(strip()).toHaveAttribute('data-pane', 'tracking');
      await wheel(50);
      await act(() => vi.advanceTimersByTimeAsync(100));
      await wheel(50);
      await act(() => vi.advanceTimersByTimeAsync(200));
      expect(strip()).toHaveAttribute('data-pane', 'history');
    } finally {
      vi.useRealTimers();
    }
  });
});
