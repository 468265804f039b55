import { useEffect, useId, useRef, useState } from 'react';
import { useNavigate } from 'react-router';

import { LogoMark, PRODUCT_NAME } from '@/components/brand/logo';
import { firstTourAddress } from '@/components/guided-tour/onboarding-chain';
import { useToast } from '@/components/toast/toast-provider';
import { Button } from '@/components/ui/button';
import { LoadingState, Spinner } from '@/components/ui/spinner';
import { Switch } from '@/components/ui/switch';
import { apiClient } from '@/core/api-client';
import { useAuth } from '@/core/auth-provider';
import { dataStore } from '@/core/data-store';
import type { Area } from '@/core/records';

/** The dot colour of an area that has none of its own. */
export const NO_AREA_COLOR = '#888';

const FAILURE_MESSAGE = 'Could not save your choice. Please try again.';

type Busy = 'continue' | 'skip' | null;

export default function OnboardingPage() {
  const { isAuthenticated, isInitializing, isLoading, user, updateUser } = useAuth();
  const navigate = useNavigate();
  const { showToast } = useToast();

  const destination =
    isInitializing || isLoading
      ? null
      : !isAuthenticated
        ? '/signin'
        : user?.onboarding_completed
          ? '/track'
          : null;

  useEffect(() => {
    if (destination) void navigate(destination, { replace: true });
  }, [destination, navigate]);

  if (isLoading) return <LoadingState label="Loading..." className="min-h-dvh" />;
  if (isInitializing || destination || !user) return null;
  return <Question updateUser={updateUser} showToast={showToast} />;
}

function Question({
  updateUser,
  showToast,
}: {
  updateUser: ReturnType<typeof useAuth>['updateUser'];
  showToast: ReturnType<typeof useToast>['showToast'];
}) {
  const navigate = useNavigate();
  const switchId = useId();
  const [useAreas, setUseAreas] = useState(true);
  const [areas, setAreas] = useState<Area[] | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  // The state update lags a render behind a double click; the ref does not.
  const running = useRef(false);

  useEffect(() => {
    let current = true;
    apiClient
      .listAreas()
      .then((list) => {
        if (current) setAreas(list);
      })
      .catch((error: unknown) => {
        console.error('Failed to load areas:', error);
        if (current) setAreas([]);
      });
    return () => {
      current = false;
    };
  }, []);

  const answer = async (kind: Exclude<Busy, null>) => {
    if (running.current) return;
    running.current = true;
    setBusy(kind);
    const choice = useAreas;
    try {
      const updated =
        kind === 'continue'
          ? await apiClient.updateProfile({ use_areas: choice })
          : await apiClient.completeOnboarding(choice);
      updateUser(updated);
      dataStore.clearCache();
      void navigate(kind === 'continue' ? firstTourAddress(choice) : '/track');
    } catch (error) {
      console.error('Failed to complete onboarding:', error);
      showToast(FAILURE_MESSAGE, 'error');
      running.current = false;
      setBusy(null);
    }
  };

  return (
    <div className="flex min-h-dvh flex-1 items-center justify-center bg-gradient-to-br from-slate-50 to-slate-200 p-4 dark:from-slate-900 dark:to-slate-950">
      <div
        data-testid="onboarding-card"
        className="flex w-full max-w-lg flex-col gap-6 rounded-2xl border bg-card p-8 text-card-foreground shadow-lg"
      >
        <div className="flex flex-col gap-3">
          <div className="flex items-center gap-3">
            <LogoMark className="size-12" />
            <h1 className="text-2xl leading-tight font-bold">
              Welcome to <br />
              {PRODUCT_NAME}!
            </h1>
          </div>
          <p className="text-sm text-muted-foreground">
            Track how you spend time across every part of your life — work, health, hobbies, family
            — and discover where your hours really go.
          </p>
        </div>

        <section className="flex flex-col gap-3 rounded-xl border p-4" aria-labelledby={switchId}>
          <div className="flex items-center justify-between gap-4">
            <label htmlFor={switchId} className="font-medium">
              Use Life Areas
            </label>
            <Switch
              id={switchId}
              checked={useAreas}
              disabled={busy !== null}
              onCheckedChange={setUseAreas}
            />
          </div>
          <p className="text-sm text-muted-foreground">
            Areas let you see the big picture — how much time each part of your life gets — and set
            balanced goals across them.
          </p>
          {useAreas ? (
            <div className="flex flex-col gap-2">
              <p className="text-sm text-muted-foreground">
                Default areas to get you started. Rename, add, or remove them anytime.
              </p>
              {areas === null ? (
                <Spinner className="size-5 text-muted-foreground" aria-label="Loading areas" />
              ) : (
                <ul className="flex flex-wrap gap-2" aria-label="Default areas">
                  {areas.map((area) => (
                    <li
                      key={area.id}
                      data-testid="area-chip"
                      className="flex items-center gap-1.5 rounded-full border bg-muted px-3 py-1 text-sm"
                    >
                      <span
                        aria-hidden="true"
                        className="size-2.5 rounded-full"
                        style={{ backgroundColor: area.color ?? NO_AREA_COLOR }}
                      />
                      {area.name}
                    </li>
                  ))}
                </ul>
              )}
            </div>
          ) : (
            <p className="text-sm text-muted-foreground">
              You can still track activities — they just won&apos;t be grouped into categories.
            </p>
          )}
        </section>

        <p className="text-center text-sm text-muted-foreground">
          You can always change this later in Settings
        </p>

        <div className="flex justify-end gap-3">
          <Button variant="outline" disabled={busy !== null} onClick={() => void answer('skip')}>
            Skip
          </Button>
          <Button disabled={busy !== null} onClick={() => void answer('continue')}>
            {busy === 'continue' ? (
              <>
                <Spinner className="size-4" aria-hidden="true" />
                Saving...
              </>
            ) : (
              'Continue'
            )}
          </Button>
        </div>
      </div>
    </div>
  );
}
