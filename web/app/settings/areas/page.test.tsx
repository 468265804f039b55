import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { renderApp, resetFrame, storeSession } from '@/components/test-support/render-app';
import type { Area, User } from '@/core/records';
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
  { id: 1, name: 'Work', color: '#3b82f6' },
  { id: 2, name: 'Health', color: null },
];

const USER: User = { ...SAMPLE_USER, activity_form_tour_completed: true };

interface ServiceOptions {
  user?: User;
  areas?: Area[];
  save?: (request: RecordedRequest) => Response;
}

function areasService({ user = USER, areas = AREAS, save }: ServiceOptions = {}): Handler {
  return (request) => {
    const path = request.path.split('?')[0] ?? '';
    if (path === 'auth/profile/') return jsonResponse(200, { user });
    if (path === 'auth/complete-onboarding/') {
      return jsonResponse(200, { user: { ...user, onboarding_completed: true } });
    }
    if (path === 'areas/' && request.method === 'GET') return jsonResponse(200, areas);
    if (path.startsWith('areas/') && save) return save(request);
    if (path === 'time-tracking/current/') return jsonResponse(200, null);
    if (path === 'activities/') return jsonResponse(200, []);
    return jsonResponse(404, { detail: 'Not found.' });
  };
}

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
  storeSession(USER);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const SLOW = { timeout: 10_000 };

async function openScreen(path = '/settings/areas', options: ServiceOptions = {}) {
  if (options.user) storeSession(options.user);
  const { router, requests } = renderApp(path, { service: areasService(options) });
  // The first render loads the frame and the screen's chunk, which takes a while on a busy machine.
  await screen.findByTestId('add-area-button', undefined, { timeout: 20_000 });
  return { router, requests };
}

const saves = (requests: RecordedRequest[]) =>
  requests.filter((request) => request.path.startsWith('areas/') && request.method !== 'GET');

describe('the area dialog', { timeout: 30_000 }, () => {
  it('preselects the first colour for an area without one and sends the chosen one', async () => {
    const { requests } = await openScreen('/settings/areas', {
      save: (request) => jsonResponse(200, { ...AREAS[1], ...(request.body as object) }),
    });
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Edit Health' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit Area' });
    expect(within(dialog).getByRole('button', { name: 'Select color #3b82f6' })).toHaveAttribute(
      'aria-pressed',
      'true',
    );
    await user.click(within(dialog).getByRole('button', { name: 'Select color #ef4444' }));
    await user.click(within(dialog).getByRole('button', { name: 'Update Area' }));
    await waitFor(() => expect(saves(requests)).toHaveLength(1));
    expect(saves(requests)[0]).toMatchObject({
      path: 'areas/2/',
      method: 'PATCH',
      body: { name: 'Health', color: '#ef4444' },
    });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('shows every refusal of the service in the dialog, which stays open', async () => {
    let answer = jsonResponse(400, { name: ['An area with this name exists.'] });
    const { requests } = await openScreen('/settings/areas', { save: () => answer });
    const user = userEvent.setup();
    await user.click(screen.getByTestId('add-area-button'));
    const dialog = await screen.findByRole('dialog', { name: 'Add New Area' });
    await user.type(within(dialog).getByLabelText('Area Name'), 'Work');
    const submit = within(dialog).getByRole('button', { name: 'Add Area' });

    await user.click(submit);
    expect(await within(dialog).findByText('An area with this name exists.')).toBeInTheDocument();

    answer = jsonResponse(400, { color: ['Colour must be # followed by six hexadecimal digits.'] });
    await user.click(submit);
    expect(
      await within(dialog).findByText('Colour must be # followed by six hexadecimal digits.'),
    ).toBeInTheDocument();
    expect(within(dialog).queryByText('An area with this name exists.')).toBeNull();

    answer = jsonResponse(429, { detail: 'Too many requests. Try again in a minute.' });
    await user.click(submit);
    expect(
      await within(dialog).findByText('Too many requests. Try again in a minute.'),
    ).toBeInTheDocument();
    expect(saves(requests)).toHaveLength(3);
    expect(screen.getByRole('dialog', { name: 'Add New Area' })).toBeInTheDocument();
  });
});

describe('the onboarding steps', { timeout: 30_000 }, () => {
  const TOUR = '/settings/areas?tour=onboarding&offset=0&total=10';
  const notOnboarded = { ...USER, onboarding_completed: false };
  const counter = () => screen.findByTestId('tour-counter', undefined, SLOW);

  it('starts the chain at 1 / 10 without a way back and continues to the activities', async () => {
    const { router } = await openScreen(TOUR, { user: notOnboarded });
    expect(await counter()).toHaveTextContent('1 / 10');
    expect(screen.getByText('Area Card')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Next' }));
    expect(await counter()).toHaveTextContent('2 / 10');
    await user.click(screen.getByRole('button', { name: 'Continue to Activities' }));
    await waitFor(() =>
      expect(`${router.state.location.pathname}${router.state.location.search}`).toBe(
        '/settings/activities?tour=onboarding&offset=2&total=10',
      ),
    );
  });

  it('with no areas shows only the button step, counted as the second', async () => {
    await openScreen(TOUR, { user: notOnboarded, areas: [] });
    expect(await counter()).toHaveTextContent('2 / 10');
    expect(screen.getByText('Add More Areas')).toBeInTheDocument();
    expect(screen.getByText('No Life Areas Created Yet')).toBeInTheDocument();
  });

  it('"Skip tour" completes onboarding with areas on and goes to /track', async () => {
    const { router, requests } = await openScreen(TOUR, { user: notOnboarded });
    await counter();
    await userEvent.setup().click(screen.getByRole('button', { name: 'Skip tour' }));
    await waitFor(() => expect(router.state.location.pathname).toBe('/track'));
    const completion = requests.find((request) => request.path === 'auth/complete-onboarding/');
    expect(completion?.body).toEqual({ use_areas: true });
  });

  it('runs no tour once onboarding is completed', async () => {
    await openScreen(TOUR);
    expect(screen.queryByTestId('tour-counter')).toBeNull();
  });
});
