/**
 * The tray and the idle dialog from the whole app onward: the real frame and screens with a
 * stand-in desktop bridge and service.
 */
import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installBridge, removeBridge } from '@/components/host-bridge/test-bridge';
import { renderApp, resetFrame, storeSession } from '@/components/test-support/render-app';
import { SESSION_EXPIRED_EVENT } from '@/core/api-client';
import type { Activity, TimeEntry } from '@/core/records';
import { deferred, jsonResponse, SAMPLE_USER, type Handler } from '@/core/test-helpers';

import { clockTime } from './idle-plan';
import { resetIdleSettingsForTests } from './idle-threshold';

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

const ACTIVITIES = [
  activity(1, 'Walk <to> work & back'),
  activity(2, 'Reading'),
  activity(3, 'Hobbies', { trackable: false }),
];
const STARTED = Date.now() - 60 * 60_000;

function entry(
  id: number,
  activityId: number,
  start: number,
  end: number | null = null,
): TimeEntry {
  return {
    id,
    activity_id: activityId,
    start_time: new Date(start).toISOString(),
    end_time: end === null ? null : new Date(end).toISOString(),
    is_active: end === null,
    activity_name: ACTIVITIES.find((a) => a.id === activityId)?.name ?? '',
    activity_icon: null,
    activity_icon_color: null,
  };
}

function desktopService(current: TimeEntry | null): Handler {
  let running = current;
  let nextId = 100;
  return (request) => {
    const path = request.path.split('?')[0] ?? '';
    if (path === 'auth/profile/') return jsonResponse(200, { user: SAMPLE_USER });
    if (path === 'activities/') return jsonResponse(200, ACTIVITIES);
    if (path === 'areas/') return jsonResponse(200, []);
    if (path === 'time-tracking/current/') return jsonResponse(200, running);
    if (path === 'time-tracking/recent-activities/') return jsonResponse(200, [3, 2, 1]);
    if (path === 'time-tracking/start/') {
      running = entry(nextId++, (request.body as { activity_id: number }).activity_id, Date.now());
      return jsonResponse(201, running);
    }
    if (path === 'time-tracking/switch/') {
      const id = (request.body as { activity_id: number }).activity_id;
      const old = running;
      running = entry(nextId++, id, Date.now());
      return jsonResponse(200, { old_entry: old, new_entry: running });
    }
    if (path === 'time-tracking/stop/') {
      running = null;
      return jsonResponse(200, {});
    }
    if (path === 'time-tracking/split-entry/') {
      const body = request.body as { entry_id: number; split_time: string };
      const at = Date.parse(body.split_time);
      return jsonResponse(200, {
        first_entry: entry(body.entry_id, 1, STARTED, at),
        second_entry: entry(nextId++, 1, at),
      });
    }
    if (request.method === 'DELETE') return new Response(null, { status: 204 });
    if (path.startsWith('time-tracking/entries/')) return jsonResponse(200, []);
    return jsonResponse(200, []);
  };
}

function desktopBridge() {
  let listeners = 1;
  return installBridge((cmd) => {
    if (cmd === 'plugin:event|listen') return Promise.resolve(listeners++);
    if (cmd === 'set_idle_threshold') return Promise.resolve({ available: true });
    return Promise.resolve(null);
  });
}

type Bridge = ReturnType<typeof desktopBridge>;
const SLOW = { timeout: 10_000 };

async function openApp(service: Handler) {
  const view = renderApp('/history', { service });
  await screen.findByRole('heading', { level: 1, name: 'History' }, SLOW);
  return view;
}

function trayStates(bridge: Bridge) {
  return bridge.calls.filter((call) => call.cmd === 'set_tray_state').map((call) => call.args);
}

/** Waits until the page has subscribed to the event, so that an emit reaches it. */
async function subscribed(bridge: Bridge, event: string) {
  await waitFor(() =>
    expect(
      bridge.calls.some((c) => c.cmd === 'plugin:event|listen' && c.args?.event === event),
    ).toBe(true),
  );
}

beforeEach(() => {
  resetFrame();
  resetIdleSettingsForTests();
  vi.stubGlobal('WebSocket', SilentSocket);
  storeSession();
});

afterEach(() => {
  removeBridge();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('desktop tray and idle dialog', { timeout: 30_000 }, () => {
  it('shows the running timer and recent activities in the tray and switches from it', async () => {
    const bridge = desktopBridge();
    const { requests } = await openApp(desktopService(entry(7, 1, STARTED)));
    await waitFor(() =>
      expect(trayStates(bridge).at(-1)).toEqual({
        running: { name: 'Walk <to> work & back', startedAt: STARTED },
        // Folders are not offered.
        recent: [
          { id: 2, name: 'Reading' },
          { id: 1, name: 'Walk <to> work & back' },
        ],
      }),
    );

    await subscribed(bridge, 'tray-choice');
    act(() => bridge.emit('tray-choice', { action: 'start', activityId: 2 }));
    await waitFor(() =>
      expect(trayStates(bridge).at(-1)).toMatchObject({ running: { name: 'Reading' } }),
    );
    expect(requests.filter((r) => r.path === 'time-tracking/switch/')).toHaveLength(1);
    expect(requests.find((r) => r.path === 'time-tracking/switch/')?.body).toEqual({
      activity_id: 2,
    });

    act(() => bridge.emit('tray-choice', { action: 'stop' }));
    await waitFor(() => expect(trayStates(bridge).at(-1)).toMatchObject({ running: null }));
    // Malformed choices change nothing.
    act(() => bridge.emit('tray-choice', { action: 'start', activityId: 'x' }));
    act(() => bridge.emit('tray-choice', null));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(requests.filter((r) => r.path.startsWith('time-tracking/st'))).toHaveLength(1);
  });

  it('quick repeated tray choices are applied in order against the state each left', async () => {
    const bridge = desktopBridge();
    const { requests } = await openApp(desktopService(null));
    await subscribed(bridge, 'tray-choice');
    // Reading, then Reading again: the second click stops what the first started.
    act(() => {
      bridge.emit('tray-choice', { action: 'start', activityId: 2 });
      bridge.emit('tray-choice', { action: 'start', activityId: 2 });
    });
    await waitFor(() =>
      expect(requests.map((r) => r.path).filter((p) => /start|stop|switch/.test(p))).toEqual([
        'time-tracking/start/',
        'time-tracking/stop/',
      ]),
    );
  });

  it('asks about the time away and discards it from the service', async () => {
    const bridge = desktopBridge();
    const { requests } = await openApp(desktopService(entry(7, 1, STARTED)));
    await subscribed(bridge, 'idle-ended');
    const since = STARTED + 20 * 60_000;
    const until = STARTED + 43 * 60_000;
    act(() => bridge.emit('idle-ended', { since, until }));

    const dialog = await screen.findByRole('dialog');
    expect(
      within(dialog).getByText(`You were away for 23 min (from ${clockTime(since)})`),
    ).toBeInTheDocument();
    expect(
      within(dialog).getByRole('button', { name: `Stop at ${clockTime(since)}` }),
    ).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Discard' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    const corrections = requests.filter(
      (r) => r.path === 'time-tracking/split-entry/' || r.method === 'DELETE',
    );
    expect(
      corrections.map((r) =>
        r.method === 'DELETE'
          ? `DELETE ${r.path}`
          : `split ${(r.body as { split_time: string }).split_time}`,
      ),
    ).toEqual([
      `split ${new Date(since).toISOString()}`,
      `split ${new Date(until).toISOString()}`,
      // The middle part: the first part of the second split.
      'DELETE time-tracking/entries/100/',
    ]);
  });

  it('ignores breaks while nothing runs and keeps time on "Keep"', async () => {
    const bridge = desktopBridge();
    const { requests } = await openApp(desktopService(null));
    await subscribed(bridge, 'idle-ended');
    act(() => bridge.emit('idle-ended', { since: STARTED, until: STARTED + 600_000 }));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.queryByRole('dialog')).toBeNull();

    act(() => bridge.emit('tray-choice', { action: 'start', activityId: 2 }));
    await waitFor(() =>
      expect(trayStates(bridge).at(-1)).toMatchObject({ running: { name: 'Reading' } }),
    );
    act(() => bridge.emit('idle-ended', { since: Date.now() - 1000, until: Date.now() }));
    const dialog = await screen.findByRole('dialog');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Keep' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(requests.some((r) => r.path === 'time-tracking/split-entry/')).toBe(false);
  });

  it('offers the idle threshold on the profile and tells the host a change', async () => {
    const bridge = desktopBridge();
    const { router } = await openApp(desktopService(null));
    await waitFor(() =>
      expect(bridge.calls.find((c) => c.cmd === 'set_idle_threshold')?.args).toEqual({
        minutes: 5,
      }),
    );
    await act(() => router.navigate('/profile'));
    const select = await screen.findByRole('combobox', { name: 'Ask about time away' }, SLOW);
    expect(select).toHaveValue('5');
    await userEvent.selectOptions(select, 'Off');
    await waitFor(() =>
      expect(bridge.calls.filter((c) => c.cmd === 'set_idle_threshold').at(-1)?.args).toEqual({
        minutes: null,
      }),
    );
    expect(localStorage.getItem('velmora-idle-minutes')).toBe('off');
  });

  it('a sign-out while the time away is being discarded closes the dialog and clears the tray', async () => {
    const bridge = desktopBridge();
    const split = deferred<Response>();
    const service = desktopService(entry(7, 1, STARTED));
    const { requests } = await openApp((request) =>
      request.path === 'time-tracking/split-entry/' ? split.promise : service(request),
    );
    await subscribed(bridge, 'idle-ended');
    act(() =>
      bridge.emit('idle-ended', { since: STARTED + 20 * 60_000, until: STARTED + 40 * 60_000 }),
    );
    const dialog = await screen.findByRole('dialog');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Discard' }));
    await waitFor(() =>
      expect(requests.some((r) => r.path === 'time-tracking/split-entry/')).toBe(true),
    );

    act(() => {
      window.dispatchEvent(new Event(SESSION_EXPIRED_EVENT));
    });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(trayStates(bridge).at(-1)).toEqual({ running: null, recent: [] }));
    // The answer that arrives afterwards brings nothing back.
    split.resolve(jsonResponse(401, { detail: 'Signed out.' }));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.queryByRole('dialog')).toBeNull();
    // The sign-in page may say its own things by now; none of it is about the time away.
    expect(
      screen.queryAllByRole('alert').filter((alert) => alert.closest('[role="dialog"]')),
    ).toEqual([]);
    expect(screen.queryByText(/away|Signed out\./)).toBeNull();
    expect(trayStates(bridge).at(-1)).toEqual({ running: null, recent: [] });
  });

  it('an older recent list answered last does not replace the newer one', async () => {
    const bridge = desktopBridge();
    const first = deferred<Response>();
    let asked = 0;
    const service = desktopService(entry(7, 1, STARTED));
    await openApp((request) => {
      if (request.path !== 'time-tracking/recent-activities/') return service(request);
      asked += 1;
      return asked === 1 ? first.promise : jsonResponse(200, [2, 1]);
    });
    await subscribed(bridge, 'tray-choice');
    act(() => bridge.emit('tray-choice', { action: 'start', activityId: 2 }));
    await waitFor(() =>
      expect(trayStates(bridge).at(-1)).toMatchObject({
        running: { name: 'Reading' },
        recent: [{ id: 2 }, { id: 1 }],
      }),
    );
    first.resolve(jsonResponse(200, [1]));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(trayStates(bridge).at(-1)).toMatchObject({ recent: [{ id: 2 }, { id: 1 }] });
  });

  it('hides everything in a plain browser', async () => {
    await openApp(desktopService(entry(7, 1, STARTED)));
    expect(screen.queryByText('Ask about time away')).toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
