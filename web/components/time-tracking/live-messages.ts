import type { LiveMessage } from '@/core/live-channel';
import type { TimeEntry } from '@/core/records';

export interface TrackingState {
  currentEntry: TimeEntry | null;
  isLoading: boolean;
  error: string | null;
  isWebSocketConnected: boolean;
}

export interface MessageOutcome {
  state: TrackingState;
  /** Finished entries whose time today is credited to their activity at once. */
  credit: TimeEntry[];
  /** Whether the date caches and the activity list must be reloaded. */
  refresh: boolean;
}

function asEntry(value: unknown): TimeEntry | null {
  return value && typeof value === 'object' && 'id' in value ? (value as TimeEntry) : null;
}

/** What one live message does to the tracking state. */
export function applyLiveMessage(state: TrackingState, message: LiveMessage): MessageOutcome {
  const current = state.currentEntry;
  const set = (entry: TimeEntry | null): TrackingState => ({
    ...state,
    currentEntry: entry,
    error: null,
  });
  const keep = { state, credit: [], refresh: true };
  switch (message.type) {
    case 'tracking_started':
      return { state: set(asEntry(message.entry)), credit: [], refresh: true };
    case 'tracking_stopped': {
      const entry = asEntry(message.entry);
      return { state: set(null), credit: entry ? [entry] : [], refresh: true };
    }
    case 'tracking_switched': {
      const old = asEntry(message.old_entry);
      return { state: set(asEntry(message.new_entry)), credit: old ? [old] : [], refresh: true };
    }
    case 'current_state':
      return {
        state: { ...state, currentEntry: asEntry(message.entry), isLoading: false, error: null },
        credit: [],
        refresh: false,
      };
    case 'entry_deleted':
      return current && current.id === message.entry_id ? { ...keep, state: set(null) } : keep;
    case 'entry_activity_replaced': {
      const entry = asEntry(message.entry);
      const merged = Array.isArray(message.merged_entry_ids) ? message.merged_entry_ids : [];
      const hit = current && (merged.includes(current.id) || entry?.id === current.id);
      return hit ? { ...keep, state: set(entry) } : keep;
    }
    case 'entry_split': {
      const second = asEntry(message.second_entry);
      return second?.is_active ? { ...keep, state: set(second) } : keep;
    }
    case 'entries_adjusted': {
      const removed = Array.isArray(message.removed_entry_ids) ? message.removed_entry_ids : [];
      if (!current || !removed.includes(current.id)) return keep;
      const entry = asEntry(message.entry);
      return { ...keep, state: set(entry?.is_active ? entry : null) };
    }
    case 'entry_created':
      return keep;
    case 'error':
      return {
        state: { ...state, error: String(message.message ?? '') },
        credit: [],
        refresh: false,
      };
    default:
      console.warn('TimeTracking: Unknown WebSocket message type', message);
      return { state, credit: [], refresh: false };
  }
}

/** Seconds of a finished entry that fall on the local day of `now`. */
export function secondsToCredit(entry: TimeEntry, now: number = Date.now()): number | null {
  if (!entry.end_time || entry.activity_id == null) return null;
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  const start = Math.max(new Date(entry.start_time).getTime(), midnight.getTime());
  const seconds = Math.floor((new Date(entry.end_time).getTime() - start) / 1000);
  return Number.isNaN(seconds) ? null : Math.max(0, seconds);
}
