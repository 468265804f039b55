import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { renderApp, resetFrame, storeSession } from '@/components/test-support/render-app';
import type { Activity, Area, User } from '@/core/records';
import { jsonResponse, SAMPLE_USER, type Handler, type RecordedRequest } from '@/core/test-helpers';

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
    order: 0,
    trackable: true,
    assignments: [],
    goal: null,
    ...fields,
  };
}

const WORK = activity(1, 'Work', { order: 0, trackable: false });
const CODING = activity(2, 'Coding', {
  parent_id: 1,
  order: 0,
  icon: '🎾',
  icon_color: '#ef4444',
  assignments: [
    { area_id: 1, percentage: 60 },
    { area_id: 2, percentage: 30 },
  ],
});
const REVIEWS = activity(3, 'Reviews', { parent_id: 2, order: 0 });
const SPORT = activity(4, 'Sport', {
  order: 1,
  goal: {
    goalType: 'minimum',
    targetMinutes: 150,
    periodType: 'weekly',
    customSchedule: { type: 'weekly', schedule: { wednesday: 75, monday: 75 } },
  },
});

const USER: User = { ...SAMPLE_USER, activity_form_tour_completed: true };

interface ServiceOptions {
  user?: User;
  activities?: Activity[];
  save?: (request: RecordedRequest) => Response;
}

function settingsService({
  user = USER,
  activities = [WORK, CODING, REVIEWS, SPORT],
  save,
}: ServiceOptions = {}): Handler {
  let list = [...activities];
  return (request) => {
    const path = request.path.split('?')[0] ?? '';
    if (path === 'auth/profile/') return jsonResponse(200, { user });
    if (path === 'areas/') return jsonResponse(200, AREAS);
    if (path === 'time-tracking/current/') return jsonResponse(200, null);
    if (path === 'activities/' && request.method === 'GET') return jsonResponse(200, list);
    if (path.startsWith('activities/') && request.method !== 'GET') {
      if (save) return save(request);
      const body = request.body as Partial<Activity>;
      if (request.method === 'POST') {
        const created = activity(100, body.name ?? '', body);
        list = [...list, created];
        return jsonResponse(201, created);
      }
      const id = Number(path.split('/')[1]);
      const updated = { ...(list.find((item) => item.id === id) as Activity), ...body };
      list = list.map((item) => (item.id === id ? updated : item));
      return jsonResponse(200, updated);
    }
    return jsonResponse(404, { detail: 'Not found.' });
  };
}

beforeAll(() => {
  // jsdom lacks the layout APIs the dialog's floating parts and the command list call.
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
  storeSession(USER);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const SLOW = { timeout: 10_000 };

async function openScreen(options: ServiceOptions = {}) {
  if (options.user) storeSession(options.user);
  const { router, requests } = renderApp('/history', { service: settingsService(options) });
  await screen.findByRole('heading', { level: 1, name: 'History' }, SLOW);
  await act(() => router.navigate('/settings/activities'));
  await screen.findByTestId('add-activity-button', undefined, SLOW);
  return { router, requests };
}

const saves = (requests: RecordedRequest[]) =>
  requests.filter((request) => request.path.startsWith('activities/') && request.method !== 'GET');

async function openMenu(name: string, item: string) {
  const user = userEvent.setup();
  await user.click(screen.getByRole('button', { name: `Actions for ${name}` }));
  await user.click(await screen.findByRole('menuitem', { name: item }));
  return screen.findByRole('dialog', { name: /Activity/ });
}

describe('the activities settings screen', { timeout: 30_000 }, () => {
  it('shows the tree with its goal chips, weekdays in calendar order', async () => {
    await openScreen();
    const rows = [...document.querySelectorAll('li[data-activity-id]')].map(
      (row) =>
        `${row.getAttribute('data-depth')} ${row.querySelector('[data-slot="activity-name"]')?.textContent}`,
    );
    expect(rows).toEqual(['0 Work', '1 Coding', '2 Reviews', '0 Sport']);
    expect(screen.getByText('Min 2h 30m/week (MON/WED)')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Life Areas' })).toHaveAttribute(
      'href',
      '/settings/areas',
    );
  });

  it('without areas has no areas tab and no area section', async () => {
    await openScreen({ user: { ...USER, use_areas: false } });
    expect(screen.queryByTestId('tab-areas')).toBeNull();
    const user = userEvent.setup();
    await user.click(screen.getByTestId('add-activity-button'));
    const dialog = await screen.findByRole('dialog', { name: 'Add New Activity' });
    expect(within(dialog).getByText('Can be time-tracked')).toBeInTheDocument();
    expect(within(dialog).queryByRole('button', { name: 'Add Area' })).toBeNull();
  });
});

describe('the activity form', { timeout: 30_000 }, () => {
  it('validates the name on leaving the field and sends nothing while it fails', async () => {
    const { requests } = await openScreen();
    const user = userEvent.setup();
    await user.click(screen.getByTestId('add-activity-button'));
    const dialog = await screen.findByRole('dialog', { name: 'Add New Activity' });
    await user.click(within(dialog).getByLabelText('Activity Name'));
    await user.tab();
    expect(await within(dialog).findByText('Name is required')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: 'Add Activity' }));
    expect(saves(requests)).toEqual([]);
  });

  it('creates with goal null, no icon colour and the rows it has', async () => {
    const { requests } = await openScreen();
    const user = userEvent.setup();
    await user.click(screen.getByTestId('add-activity-button'));
    const dialog = await screen.findByRole('dialog', { name: 'Add New Activity' });
    await user.type(within(dialog).getByLabelText('Activity Name'), 'Walk');
    await user.click(within(dialog).getByRole('button', { name: 'Add Area' }));
    await user.click(within(dialog).getByRole('button', { name: 'Add Area' }));
    expect(within(dialog).getByText('2 areas assigned')).toBeInTheDocument();
    const first = within(dialog).getByLabelText('Percentage of area 1');
    await user.clear(first);
    await user.type(first, '70');
    expect(within(dialog).getByLabelText('Percentage of area 2')).toHaveValue('30');
    await user.click(within(dialog).getByRole('button', { name: 'Add Activity' }));
    await waitFor(() => expect(saves(requests)).toHaveLength(1));
    expect(saves(requests)[0]?.body).toEqual({
      name: 'Walk',
      icon: null,
      icon_color: null,
      parent_id: null,
      trackable: true,
      assignments: [
        { area_id: 1, percentage: 70 },
        { area_id: 2, percentage: 30 },
      ],
      goal: null,
    });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('edits: reports the total, then sends an emoji without colour and no rows when not trackable', async () => {
    const { requests } = await openScreen();
    const dialog = await openMenu('Coding', 'Edit');
    const user = userEvent.setup();
    await user.click(within(dialog).getByRole('button', { name: 'Update Activity' }));
    expect(
      await within(dialog).findByText('Total percentage must equal 100% (current: 90%)'),
    ).toBeInTheDocument();
    expect(saves(requests)).toEqual([]);

    await user.click(within(dialog).getByRole('switch', { name: 'Trackable Activity' }));
    await user.click(within(dialog).getByRole('button', { name: 'Update Activity' }));
    await waitFor(() => expect(saves(requests)).toHaveLength(1));
    expect(saves(requests)[0]).toMatchObject({
      path: 'activities/2/',
      method: 'PATCH',
      body: {
        name: 'Coding',
        icon: '🎾',
        icon_color: null,
        parent_id: 1,
        trackable: false,
        assignments: [],
        goal: null,
      },
    });
  });

  it('sends customSchedule only for a weekly goal, with the sum as target', async () => {
    const { requests } = await openScreen();
    const dialog = await openMenu('Sport', 'Edit');
    const user = userEvent.setup();
    await user.click(within(dialog).getByRole('button', { name: /Time Goal/ }));
    await user.click(within(dialog).getByRole('checkbox', { name: 'Friday' }));
    await user.click(within(dialog).getByRole('button', { name: 'Friday: 10 minutes more' }));
    await user.click(within(dialog).getByRole('button', { name: 'Update Activity' }));
    await waitFor(() => expect(saves(requests)).toHaveLength(1));
    expect((saves(requests)[0]?.body as Activity).goal).toEqual({
      goalType: 'minimum',
      targetMinutes: 160,
      periodType: 'weekly',
      customSchedule: { type: 'weekly', schedule: { monday: 75, wednesday: 75, friday: 10 } },
    });

    const again = await openMenu('Sport', 'Edit');
    await user.click(within(again).getByRole('button', { name: /Time Goal/ }));
    await user.click(within(again).getByRole('radio', { name: 'Daily' }));
    await user.click(within(again).getByRole('button', { name: 'Target: 1 hour more' }));
    await user.click(within(again).getByRole('button', { name: 'Update Activity' }));
    await waitFor(() => expect(saves(requests)).toHaveLength(2));
    // The schedule goes; the target carries on from the goal's (the weekly sum, 160) plus an hour.
    expect((saves(requests)[1]?.body as Activity).goal).toEqual({
      goalType: 'minimum',
      targetMinutes: 220,
      periodType: 'daily',
    });
  });

  it('never offers the activity itself or its descendants as parent', async () => {
    await openScreen();
    const dialog = await openMenu('Coding', 'Edit');
    const user = userEvent.setup();
    await user.click(within(dialog).getByRole('combobox'));
    const options = (await screen.findAllByRole('option')).map((option) => option.textContent);
    expect(options).toEqual(['None', 'Sport', 'Work']);
  });

  it('shows service errors in their sections, and the rest in the form; the dialog stays', async () => {
    let answer = jsonResponse(400, { name: ['Name must be at most 200 characters.'] });
    const { requests } = await openScreen({ save: () => answer });
    const dialog = await openMenu('Sport', 'Edit');
    const user = userEvent.setup();
    await user.click(within(dialog).getByRole('button', { name: 'Update Activity' }));
    expect(
      await within(dialog).findByText('Name must be at most 200 characters.'),
    ).toBeInTheDocument();

    answer = jsonResponse(404, { detail: 'Not found.' });
    await user.click(within(dialog).getByRole('button', { name: 'Update Activity' }));
    expect(await within(dialog).findByText('Not found.')).toBeInTheDocument();
    expect(within(dialog).queryByText('Name must be at most 200 characters.')).toBeNull();

    answer = jsonResponse(400, { parent_id: ['Parent activity not found.'] });
    await user.click(within(dialog).getByRole('button', { name: 'Update Activity' }));
    expect(await within(dialog).findByText('Parent activity not found.')).toBeInTheDocument();
    expect(saves(requests)).toHaveLength(3);
    expect(screen.getByRole('dialog', { name: 'Edit Activity' })).toBeInTheDocument();
  });
});
