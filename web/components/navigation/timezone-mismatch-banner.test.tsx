import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import {
  profileService,
  renderApp,
  resetFrame,
  storeSession,
} from '@/components/test-support/render-app';
import * as calendar from '@/core/calendar';
import { deferred, jsonResponse, SAMPLE_USER, type Handler } from '@/core/test-helpers';

import { TIMEZONE_DISMISSED_KEY } from './timezone-mismatch-banner';

vi.mock('@/core/calendar', async (importOriginal) => ({
  ...(await importOriginal<typeof calendar>()),
  deviceTimeZone: vi.fn(),
}));

const deviceZone = vi.mocked(calendar.deviceTimeZone);

beforeEach(() => {
  resetFrame();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const banner = () => screen.queryByRole('region', { name: 'Timezone mismatch' });

/** Opens a signed-in screen with the device in `device` and the profile in `profile`. */
async function open(device: string, profile: string, service?: Handler) {
  deviceZone.mockReturnValue(device);
  const user = { ...SAMPLE_USER, timezone: profile };
  storeSession(user);
  const view = renderApp('/history', { service: service ?? profileService(user) });
  await screen.findByRole('heading', { level: 1, name: 'History' });
  return view;
}

describe('time-zone mismatch banner', () => {
  it.each([
    ['the same zone', 'Europe/Berlin', 'Europe/Berlin'],
    ['the old and new name of one zone', 'Europe/Kiev', 'Europe/Kyiv'],
    ['two names of UTC', 'UTC', 'Etc/GMT0'],
    ['two zones that keep the same clock', 'Europe/Berlin', 'Europe/Paris'],
  ])('stays hidden for %s', async (_, device, profile) => {
    await open(device, profile);
    expect(banner()).not.toBeInTheDocument();
  });

  it('shows both zones with their offsets', async () => {
    // Zones without daylight saving time, so the offsets hold all year.
    await open('Asia/Tokyo', 'Asia/Kolkata');
    expect(banner()).toHaveTextContent(
      'Timezone mismatch detected. Your browser is set to Tokyo (GMT+9), but your profile uses Kolkata (GMT+5:30).',
    );
  });

  it('stays hidden when the device zone cannot be read', async () => {
    deviceZone.mockImplementation(() => {
      throw new RangeError('no zone');
    });
    storeSession({ ...SAMPLE_USER, timezone: 'Europe/Berlin' });
    renderApp('/history');
    await screen.findByRole('heading', { level: 1, name: 'History' });
    expect(banner()).not.toBeInTheDocument();
  });

  it('stays hidden without a session', async () => {
    deviceZone.mockReturnValue('America/New_York');
    renderApp('/verify-email');
    await screen.findByRole('heading', { level: 1, name: 'Email Verification' });
    expect(banner()).not.toBeInTheDocument();
  });

  it('"Keep current" hides it for this device zone only', async () => {
    const first = await open('America/New_York', 'Europe/Berlin');
    await userEvent.click(screen.getByRole('button', { name: 'Keep current' }));
    expect(banner()).not.toBeInTheDocument();
    expect(sessionStorage.getItem(TIMEZONE_DISMISSED_KEY)).toBe('America/New_York');
    first.unmount();

    // The next page load in the same window remembers it...
    await open('America/New_York', 'Europe/Berlin');
    expect(banner()).not.toBeInTheDocument();
  });

  it('shows again for another device zone than the dismissed one', async () => {
    sessionStorage.setItem(TIMEZONE_DISMISSED_KEY, 'America/New_York');
    await open('Asia/Tokyo', 'Europe/Berlin');
    expect(banner()).toBeInTheDocument();
  });

  it('"Update timezone" moves the profile to the device zone', async () => {
    const answer = deferred<Response>();
    const stored = { ...SAMPLE_USER, timezone: 'Europe/Berlin' };
    const { requests } = await open('America/New_York', 'Europe/Berlin', (request) =>
      request.method === 'PATCH' ? answer.promise : profileService(stored)(request),
    );

    await userEvent.click(screen.getByRole('button', { name: 'Update timezone' }));
    expect(await screen.findByText('Updating...')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Keep current' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Updating...' })).toBeDisabled();

    answer.resolve(jsonResponse(200, { user: { ...stored, timezone: 'America/New_York' } }));
    await waitFor(() => expect(banner()).not.toBeInTheDocument());
    const patch = requests.find((r) => r.method === 'PATCH');
    expect(patch).toMatchObject({ path: 'auth/profile/', body: { timezone: 'America/New_York' } });
    expect(JSON.parse(localStorage.getItem('user_data') ?? '{}')).toMatchObject({
      timezone: 'America/New_York',
    });
  });

  it.each<[string, () => Response | Promise<Response>, string]>([
    [
      'the service message',
      () => jsonResponse(400, { timezone: ['Unknown time zone.'] }),
      'Unknown time zone.',
    ],
    ['a fallback text', () => Promise.reject(new TypeError('')), 'Failed to update timezone'],
  ])('a failed update keeps the banner with %s', async (_, fail, message) => {
    const stored = { ...SAMPLE_USER, timezone: 'Europe/Berlin' };
    await open('America/New_York', 'Europe/Berlin', (request) =>
      request.method === 'PATCH' ? fail() : profileService(stored)(request),
    );
    await userEvent.click(screen.getByRole('button', { name: 'Update timezone' }));
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(banner()).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Update timezone' })).toBeEnabled();
  });
});
