import { TriangleAlert } from 'lucide-react';
import { useState } from 'react';

import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { apiClient, isSessionExpiredError } from '@/core/api-client';
import { useAuth } from '@/core/auth-provider';
import { deviceTimeZone, formatZoneLabel, sameZoneOffset } from '@/core/calendar';

export const TIMEZONE_DISMISSED_KEY = 'timezone_mismatch_dismissed';

function readDeviceZone(): string | null {
  try {
    const zone = deviceTimeZone();
    return zone === '' ? null : zone;
  } catch {
    return null;
  }
}

function dismissedZone(): string | null {
  try {
    return window.sessionStorage.getItem(TIMEZONE_DISMISSED_KEY);
  } catch {
    return null;
  }
}

/**
 * Offers to move the profile to the device's zone when the two keep different clocks. "Keep
 * current" silences it for this device zone until the window closes.
 */
export function TimezoneMismatchBanner() {
  const { isAuthenticated, user, updateUser } = useAuth();
  // Read once: a zone change while the window is open shows up at the next start.
  const [deviceZone] = useState(readDeviceZone);
  const [dismissed, setDismissed] = useState(dismissedZone);
  const [updating, setUpdating] = useState(false);
  const [error, setError] = useState<string | null>(null);

  if (!deviceZone || !isAuthenticated || !user) return null;
  if (sameZoneOffset(deviceZone, user.timezone) || dismissed === deviceZone) return null;

  const keepCurrent = () => {
    try {
      window.sessionStorage.setItem(TIMEZONE_DISMISSED_KEY, deviceZone);
    } catch {
      // Without session storage the banner still hides until this page is reloaded.
    }
    setDismissed(deviceZone);
  };

  const updateTimezone = async () => {
    setUpdating(true);
    setError(null);
    try {
      updateUser(await apiClient.updateProfile({ timezone: deviceZone }));
    } catch (failure) {
      if (!isSessionExpiredError(failure)) {
        setError(
          failure instanceof Error && failure.message !== ''
            ? failure.message
            : 'Failed to update timezone',
        );
      }
    } finally {
      setUpdating(false);
    }
  };

  return (
    <div
      role="region"
      aria-label="Timezone mismatch"
      className="border-b border-amber-200 bg-amber-50 text-amber-950 dark:border-amber-900/50 dark:bg-amber-950/40 dark:text-amber-100"
    >
      <div className="mx-auto flex max-w-6xl flex-wrap items-center gap-x-4 gap-y-2 px-4 py-2.5 text-sm sm:px-6">
        <TriangleAlert
          className="size-4 shrink-0 text-amber-600 dark:text-amber-400"
          aria-hidden="true"
        />
        {/* The banner appears on its own; a screen reader hears it without going to find it. */}
        <p role="status" className="min-w-0 flex-1">
          <span className="font-semibold">Timezone mismatch detected.</span>{' '}
          <span>
            Your browser is set to{' '}
            <strong className="font-medium">{formatZoneLabel(deviceZone)}</strong>, but your profile
            uses <strong className="font-medium">{formatZoneLabel(user.timezone)}</strong>.
          </span>
        </p>
        <div className="flex items-center gap-2">
          {error ? (
            <span role="alert" className="text-sm font-medium text-red-600 dark:text-red-400">
              {error}
            </span>
          ) : null}
          <Button
            size="sm"
            variant="ghost"
            disabled={updating}
            onClick={keepCurrent}
            className="text-amber-900 hover:bg-amber-100 dark:text-amber-100 dark:hover:bg-amber-900/40"
          >
            Keep current
          </Button>
          <Button
            size="sm"
            disabled={updating}
            onClick={() => void updateTimezone()}
            className="bg-amber-600 text-white hover:bg-amber-700 dark:bg-amber-500 dark:text-amber-950 dark:hover:bg-amber-400"
          >
            {updating ? (
              <>
                <Spinner />
                Updating...
              </>
            ) : (
              'Update timezone'
            )}
          </Button>
        </div>
      </div>
    </div>
  );
}
