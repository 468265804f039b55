import { useEffect, useRef, useState } from 'react';

import { invoke, isHostPresent } from '@/components/host-bridge';
import { lazyPart, useLazyPart } from '@/components/lazy-part';
import { useTimeTracking } from '@/components/time-tracking';
import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { apiClient } from '@/core/api-client';
import { useAuth } from '@/core/auth-provider';
import { dataStore } from '@/core/data-store';
import type { TimeEntry } from '@/core/records';

import {
  applyIdleChoice,
  awayMessage,
  clockTime,
  type IdleChoice,
  type IdleSpan,
} from './idle-plan';
import { setIdleDetectionAvailable, useIdleSettings } from './idle-threshold';
import { useHostEvent } from './use-host-event';

/** Reads an idle-ended payload; anything else is null. */
export function readIdleSpan(payload: unknown): IdleSpan | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { since, until } = payload as { since?: unknown; until?: unknown };
  if (typeof since !== 'number' || typeof until !== 'number') return null;
  if (!Number.isFinite(since) || !Number.isFinite(until) || until <= since) return null;
  return { since, until };
}

interface Away {
  span: IdleSpan;
  entry: TimeEntry;
}

/** Tells the host the threshold whenever it changes, and learns whether it can tell idle time. */
function useIdleThresholdSync(threshold: number | null): void {
  useEffect(() => {
    if (!isHostPresent()) return;
    let current = true;
    invoke<{ available?: boolean }>('set_idle_threshold', { minutes: threshold }).then(
      (answer) => {
        if (current) setIdleDetectionAvailable(answer?.available === true);
      },
      () => {
        if (current) setIdleDetectionAvailable(false);
      },
    );
    return () => {
      current = false;
    };
  }, [threshold]);
}

/** The question is rare, so the dialog kit is fetched when it is first asked. */
const dialogKit = lazyPart(() => import('@/components/ui/dialog'));

/**
 * Asks what to do with the time away when the person comes back to a running timer after the
 * idle threshold. Breaks reported while no timer runs, or that ended before the running entry
 * began, are ignored.
 */
export function IdleDialog() {
  const { isAuthenticated } = useAuth();
  const tracking = useTimeTracking();
  const { threshold } = useIdleSettings();
  const [away, setAway] = useState<Away | null>(null);
  const [busy, setBusy] = useState<IdleChoice | null>(null);
  const [error, setError] = useState<string | null>(null);
  useIdleThresholdSync(threshold);

  const entry = tracking.currentEntry;
  const latest = useRef({ entry, isAuthenticated });
  latest.current = { entry, isAuthenticated };

  useHostEvent('idle-ended', (payload) => {
    const span = readIdleSpan(payload);
    const { entry: running, isAuthenticated: signedIn } = latest.current;
    if (!span || !signedIn || !running?.is_active) return;
    if (span.until <= Date.parse(running.start_time)) return;
    setError(null);
    setAway({ span, entry: running });
  });

  // Signing out, or the entry ending elsewhere, takes the question away.
  useEffect(() => {
    if (!isAuthenticated) setAway(null);
  }, [isAuthenticated]);
  const session = useRef(0);
  useEffect(() => {
    session.current += 1;
  }, [isAuthenticated]);

  const choose = async (choice: IdleChoice) => {
    if (!away || busy) return;
    if (choice === 'keep') {
      setAway(null);
      return;
    }
    const started = session.current;
    setBusy(choice);
    setError(null);
    try {
      await applyIdleChoice(apiClient, choice, away.entry, away.span);
      if (session.current !== started) return;
      setAway(null);
      dataStore.invalidateDateCache();
      await tracking.refreshCurrentTracking().catch(() => undefined);
    } catch (failure) {
      if (session.current !== started) return;
      setError(
        failure instanceof Error && failure.message
          ? failure.message
          : 'The time away could not be corrected. Try again, or correct it on the timeline.',
      );
      // Part of the correction may have been made; show what the service holds now.
      dataStore.invalidateDateCache();
      void tracking.refreshCurrentTracking().catch(() => undefined);
    } finally {
      if (session.current === started) setBusy(null);
    }
  };

  const kit = useLazyPart(dialogKit, away !== null);
  if (!kit) return null;
  const { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } = kit;
  const since = away ? clockTime(away.span.since) : '';
  return (
    <Dialog
      open={away !== null}
      onOpenChange={(open) => {
        if (!open && !busy) setAway(null);
      }}
    >
      <DialogContent hideCloseButton className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle>Time away</DialogTitle>
          <DialogDescription>{away ? awayMessage(away.span, clockTime) : ''}</DialogDescription>
        </DialogHeader>
        {error ? (
          <p role="alert" className="text-sm text-destructive">
            {error}
          </p>
        ) : null}
        <DialogFooter className="gap-2">
          <Button variant="outline" disabled={busy !== null} onClick={() => void choose('keep')}>
            Keep
          </Button>
          <Button variant="outline" disabled={busy !== null} onClick={() => void choose('discard')}>
            {busy === 'discard' ? <Spinner /> : null}
            Discard
          </Button>
          <Button disabled={busy !== null} onClick={() => void choose('stop')}>
            {busy === 'stop' ? <Spinner /> : null}
            Stop at {since}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
