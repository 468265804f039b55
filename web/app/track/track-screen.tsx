import { useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';

import { readTourParams } from '@/components/guided-tour/tour-address';
import { lazyPart, useLazyPart, usePrefetchWhenIdle } from '@/components/lazy-part';
import { PageContainer, PageHeader } from '@/components/page-header/page-header';
import { useTimeTracking } from '@/components/time-tracking';
import { useAuth } from '@/core/auth-provider';
import { todayKey } from '@/core/calendar';
import { useActivities, useAreas } from '@/core/data-store';
import { usesAreas } from '@/core/records';

import { ActivitiesPanel, dayTimelinePart, HistoryPane } from './activities-panel';
import type { Pane } from './fullscreen';
import { FullscreenLayer } from './fullscreen-layer';
import { usePeriodActivities } from './period';
import { useFullscreenEffects } from './use-fullscreen-effects';
import { selectorMenuPart, ViewSelector } from './view-selector';
import {
  readScrollPositions,
  readTimePeriod,
  readViewMode,
  writeScrollPosition,
  writeTimePeriod,
  writeViewMode,
  type TimePeriod,
  type ViewMode,
} from './view-settings';
import './track.css';

/** How often the screen looks for a new day while it stays open. */
export const DAY_CHECK_MS = 60_000;

/** Only the onboarding tour's visitors need it. */
const tourPart = lazyPart(() => import('./track-tour'));

/** What a click may open next, fetched while the browser is idle after the first paint. */
const PREFETCHED_PARTS = [selectorMenuPart, dayTimelinePart];

export function TrackScreen({ searchParams }: { searchParams: URLSearchParams }) {
  const navigate = useNavigate();
  const { user } = useAuth();
  const tracking = useTimeTracking();
  const { currentEntry, refreshCurrentTracking } = tracking;
  const { activities, refetchActivities } = useActivities();
  const { areas } = useAreas();
  const areasInUse = usesAreas(user);

  const [storedView, setStoredView] = useState<ViewMode>(readViewMode);
  const [period, setPeriod] = useState<TimePeriod>(readTimePeriod);
  const view: ViewMode = storedView === 'areas' && !areasInUse ? 'tiles' : storedView;

  // Read once: the address loses its "fullscreen" parameter as soon as the screen opens.
  const [entry] = useState(() => searchParams.get('fullscreen'));
  // Only the history link opens fullscreen; any other value is dropped with the parameter.
  const [fullscreen, setFullscreen] = useState(entry === 'history');
  const [pane, setPane] = useState<Pane>(entry === 'history' ? 'history' : 'tracking');

  useEffect(() => {
    if (entry === null) return;
    // Replace the address without a navigation, so the screen is not shown a second time.
    window.history.replaceState(window.history.state, '', '/track');
  }, [entry]);

  useEffect(() => writeViewMode(view), [view]);
  useEffect(() => writeTimePeriod(period), [period]);

  const exitFullscreen = useCallback(() => {
    setFullscreen(false);
    setPane('tracking');
  }, []);

  useFullscreenEffects(fullscreen, {
    onEscape: exitFullscreen,
    onLeft: () => setPane('tracking'),
    onRight: () => setPane('history'),
  });

  useScrollMemory(view, fullscreen, activities.length > 0);
  useRefreshRules(refetchActivities, refreshCurrentTracking, currentEntry !== null);

  const prepared = usePeriodActivities(activities, period, currentEntry);
  const tourParams = readTourParams(searchParams);
  const showTour =
    searchParams.get('tour') === 'onboarding' && user?.onboarding_completed === false;
  const tour = useLazyPart(tourPart, showTour);
  usePrefetchWhenIdle(PREFETCHED_PARTS);

  const panel = (
    <ActivitiesPanel
      activities={prepared.activities}
      loading={prepared.loading}
      areas={areas}
      view={view}
      period={period}
      useAreas={areasInUse}
      currentEntry={currentEntry}
      fullscreen={fullscreen}
      onToggleFullscreen={() => (fullscreen ? exitFullscreen() : setFullscreen(true))}
    />
  );

  return (
    <PageContainer>
      <PageHeader title="Track Activities" description="Start and manage your time tracking">
        <ViewSelector
          period={period}
          view={view}
          useAreas={areasInUse}
          onPeriodChange={setPeriod}
          onViewChange={setStoredView}
        />
      </PageHeader>
      {fullscreen ? (
        <FullscreenLayer
          pane={pane}
          onPaneChange={setPane}
          onExitButton={() => {
            const toHistory = pane === 'history';
            exitFullscreen();
            if (toHistory) void navigate('/history');
          }}
          tracking={panel}
          history={<HistoryPane />}
        />
      ) : (
        panel
      )}
      {showTour && tour ? <tour.TrackTour activities={activities} params={tourParams} /> : null}
    </PageContainer>
  );
}

/**
 * Remembers the window's scroll offset per view (at most once a frame) and brings it back when
 * the view changes or the list first fills.
 */
function useScrollMemory(view: ViewMode, fullscreen: boolean, hasActivities: boolean): void {
  const viewRef = useRef(view);
  viewRef.current = view;

  useEffect(() => {
    if (fullscreen) return;
    let frame: number | null = null;
    const onScroll = () => {
      if (frame !== null) return;
      frame = requestAnimationFrame(() => {
        frame = null;
        writeScrollPosition(viewRef.current, window.scrollY);
      });
    };
    window.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      window.removeEventListener('scroll', onScroll);
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [fullscreen]);

  // The target is read before the new view draws: a shorter list clamps the window's scroll,
  // and that scroll would otherwise overwrite the very offset to restore.
  const [restore, setRestore] = useState<{ view: ViewMode; offset: number } | null>(null);
  const lastView = useRef(view);
  if (lastView.current !== view) {
    lastView.current = view;
    setRestore({ view, offset: readScrollPositions()[view] });
  }

  useEffect(() => {
    if (!restore) return;
    const frame = requestAnimationFrame(() => window.scrollTo(0, restore.offset));
    return () => cancelAnimationFrame(frame);
  }, [restore]);

  const filled = useRef(false);
  useEffect(() => {
    if (!hasActivities || filled.current) return;
    filled.current = true;
    const offset = readScrollPositions()[viewRef.current];
    if (offset <= 0) return;
    const frame = requestAnimationFrame(() => window.scrollTo(0, offset));
    return () => cancelAnimationFrame(frame);
  }, [hasActivities]);
}

/** A new day, a focused window, and a timer stopping anywhere all bring fresh figures. */
function useRefreshRules(
  refetchActivities: (silent?: boolean, force?: boolean) => Promise<void>,
  refreshCurrentTracking: () => Promise<void>,
  hasRunningEntry: boolean,
): void {
  const actions = useRef({ refetchActivities, refreshCurrentTracking });
  actions.current = { refetchActivities, refreshCurrentTracking };

  useEffect(() => {
    const refresh = () => {
      void actions.current.refetchActivities(true, false);
      actions.current.refreshCurrentTracking().catch(() => {
        // The provider keeps the failure; the next poll or focus tries again.
      });
    };
    let seenDay = todayKey();
    const timer = window.setInterval(() => {
      const today = todayKey();
      if (today === seenDay) return;
      seenDay = today;
      refresh();
    }, DAY_CHECK_MS);
    window.addEventListener('focus', refresh);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener('focus', refresh);
    };
  }, []);

  const wasRunning = useRef(hasRunningEntry);
  useEffect(() => {
    if (wasRunning.current && !hasRunningEntry) void actions.current.refetchActivities(true, true);
    wasRunning.current = hasRunningEntry;
  }, [hasRunningEntry]);
}
