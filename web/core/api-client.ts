import { pageLocation } from './page-location';
import type {
  Activity,
  ActivityFields,
  ActivityReorderResult,
  Area,
  AreaFields,
  AreaReorderResult,
  AuthResult,
  DayKey,
  DeletableCheck,
  EntryBoundary,
  EntryChange,
  Instant,
  PlanItem,
  SplitResult,
  StatisticsHistory,
  StatisticsHistoryQuery,
  StatisticsQuery,
  StatisticsResult,
  SwitchResult,
  TilePosition,
  TimeEntriesFilter,
  TimeEntry,
  User,
  UserUpdate,
  VerifyEmailResult,
} from './records';
import { settings } from './settings';
import { TokenStore } from './token-store';

/** The product version, sent with every request. */
export const CLIENT_VERSION = '1.25.0';
export const REQUEST_TIMEOUT_MS = 10_000;
/** Window event dispatched once when the session can no longer be recovered. */
export const SESSION_EXPIRED_EVENT = 'auth:session-expired';
/** Delay before the client itself moves to the sign-in page after declaring expiry. */
export const SESSION_EXPIRED_REDIRECT_MS = 100;

/** The parsed error body of a failed request. */
export type FieldErrors = Record<string, unknown>;

/** A failed request, with a message that is ready to show. */
export class ApiError extends Error {
  override readonly name = 'ApiError';

  constructor(
    message: string,
    readonly status: number,
    /** The service's whole error body, when it was a JSON object. */
    readonly fieldErrors?: FieldErrors,
  ) {
    super(message);
  }
}

/**
 * The session is over and has already been handled (storage cleared, sign-in page on its way),
 * so callers drop this error silently.
 */
export class SessionExpiredError extends Error {
  override readonly name = 'SessionExpiredError';

  constructor() {
    super('Session expired');
  }
}

export function isSessionExpiredError(error: unknown): boolean {
  return (
    error instanceof SessionExpiredError ||
    (error instanceof Error && error.name === 'SessionExpiredError')
  );
}

/** The error body of a failed request, when it has one; `undefined` for any other error. */
export function fieldErrorsOf(error: unknown): FieldErrors | undefined {
  return error instanceof ApiError ? error.fieldErrors : undefined;
}

export type ClientType = 'windows' | 'macos' | 'linux' | 'desktop' | 'web';

/** Whether the page runs inside the desktop host; asked at each use, never cached. */
export function isHostPresent(): boolean {
  return typeof window !== 'undefined' && '__HOST_BRIDGE__' in window;
}

export function getClientType(): ClientType {
  if (!isHostPresent()) return 'web';
  if (typeof navigator === 'undefined') return 'desktop';
  const agent = navigator.userAgent.toLowerCase();
  if (agent.includes('win')) return 'windows';
  if (agent.includes('mac')) return 'macos';
  if (agent.includes('linux')) return 'linux';
  return 'desktop';
}

// Keys whose text is the most useful message, in the order they are preferred.
const MESSAGE_KEYS = [
  'detail',
  'message',
  'error',
  'non_field_errors',
  'email',
  'password',
  'password_confirm',
  'password_confirmation',
  'username',
] as const;

function asText(value: unknown): string | null {
  if (typeof value === 'string') return value === '' ? null : value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return null;
}

/** A non-empty text, or the first element of a non-empty list, as text. */
function candidateOf(value: unknown): string | null {
  if (Array.isArray(value)) return value.length > 0 ? asText(value[0]) : null;
  return typeof value === 'string' ? asText(value) : null;
}

/** The message of a failed request: a preferred key first, else the first text in the body. */
export function extractErrorMessage(statusText: string, body: unknown): string {
  const fallback = `API Error: ${statusText}`;
  if (body === null || typeof body !== 'object') return fallback;
  const members = body as Record<string, unknown>;
  if (!Array.isArray(body)) {
    for (const key of MESSAGE_KEYS) {
      const found = candidateOf(members[key]);
      if (found !== null) return found;
    }
  }
  for (const value of Object.values(members)) {
    const found = candidateOf(value);
    if (found !== null) return found;
  }
  return fallback;
}

async function toApiError(response: Response): Promise<ApiError> {
  let body: unknown = null;
  try {
    body = JSON.parse(await response.text()) as unknown;
  } catch {
    body = null;
  }
  const statusText = response.statusText || String(response.status);
  const fieldErrors =
    body !== null && typeof body === 'object' && !Array.isArray(body)
      ? (body as FieldErrors)
      : undefined;
  return new ApiError(extractErrorMessage(statusText, body), response.status, fieldErrors);
}

function unexpectedAnswer(path: string): Error {
  return new Error(`The server sent an unexpected answer to ${path}. Please try again.`);
}

function listOf<T>(value: unknown, path: string): T[] {
  if (value === null || value === undefined) return [];
  if (!Array.isArray(value)) throw unexpectedAnswer(path);
  return value as T[];
}

function memberOf<T>(value: unknown, key: string, path: string): T {
  if (value === null || typeof value !== 'object' || !(key in value)) throw unexpectedAnswer(path);
  return (value as Record<string, T>)[key] as T;
}

/** A sign-in answer missing its tokens or user would store a broken session: refuse it. */
function authResultOf(value: unknown, path: string): AuthResult {
  const result = value as Partial<AuthResult> | null;
  if (
    !result ||
    typeof result !== 'object' ||
    typeof result.tokens?.access !== 'string' ||
    result.tokens.access === '' ||
    !result.user ||
    typeof result.user !== 'object'
  ) {
    throw unexpectedAnswer(path);
  }
  return result as AuthResult;
}

function pathId(id: number): string {
  return encodeURIComponent(String(id));
}

/** Builds "?a=1&b=2" from the pairs whose value is given, in order; "" when none is. */
function queryOf(pairs: [string, string | number | null | undefined | false][]): string {
  const params = new URLSearchParams();
  for (const [key, value] of pairs) {
    if (value !== null && value !== undefined && value !== false) params.append(key, String(value));
  }
  const text = params.toString();
  return text === '' ? '' : `?${text}`;
}

export interface RequestOptions {
  method?: 'GET' | 'POST' | 'PATCH' | 'PUT' | 'DELETE';
  /** JSON text. */
  body?: string;
  /**
   * Sent without the stored token, for the calls that start a session: their 401 means wrong
   * credentials, never an expired session, whatever tokens an earlier session left behind.
   */
  anonymous?: boolean;
}

export interface SignupData {
  email: string;
  password: string;
  password_confirm: string;
  turnstile_token: string;
  timezone: string;
}

/**
 * The one way to talk to the service's REST API: adds the client headers and bearer token,
 * bounds each request, recovers once from an expired access token, and turns every failure into
 * an error with a message ready to show.
 */
export class ApiClient {
  private refreshPromise: Promise<boolean> | null = null;
  private sessionExpired = false;

  /** `baseURL` overrides the configured address outside the desktop host only. */
  constructor(private readonly baseURL?: string) {}

  /** The API base address, ending in "/api/". */
  getBaseURL(): string {
    // Inside the host the built-in address always applies, whatever else was configured.
    if (isHostPresent() || this.baseURL === undefined) return settings.apiBaseUrl;
    return this.baseURL;
  }

  /** The address of the live tracking channel on the same host as the API. */
  getWebSocketURL(): string {
    const base = this.getBaseURL();
    const scheme = /^https:/i.test(base) ? 'wss' : 'ws';
    const hostAndPath = base
      .replace(/^[a-z][a-z0-9+.-]*:\/\//i, '')
      .replace(/\/api\/?$/, '')
      .replace(/\/+$/, '');
    return `${scheme}://${hostAndPath}/ws/time-tracking/`;
  }

  /** Clears the expiry mark, so requests with tokens go out again. */
  resetSessionState(): void {
    this.sessionExpired = false;
  }

  isSessionExpired(): boolean {
    return this.sessionExpired;
  }

  private headers(token: string | null): Record<string, string> {
    const headers: Record<string, string> = {
      'Content-Type': 'application/json',
      'X-Client-Type': getClientType(),
      'X-Client-Version': CLIENT_VERSION,
    };
    if (token) headers.Authorization = `Bearer ${token}`;
    return headers;
  }

  /**
   * Sends one request and resolves to the parsed JSON body, null for an empty body, or
   * `undefined` for 204 and 205.
   */
  async request<T = unknown>(
    path: string,
    options: RequestOptions = {},
    retryCount = 0,
  ): Promise<T> {
    const token = options.anonymous ? null : TokenStore.getAccessToken();
    if (this.sessionExpired && token) throw new SessionExpiredError();

    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), REQUEST_TIMEOUT_MS);
    let response: Response;
    try {
      response = await fetch(this.getBaseURL() + path, {
        method: options.method ?? 'GET',
        headers: this.headers(token),
        body: options.body,
        signal: controller.signal,
      });
    } catch (error) {
      if (controller.signal.aborted) throw new Error(`Request timeout: ${path}`);
      throw error;
    } finally {
      clearTimeout(timer);
    }

    if (response.status === 401 && token) {
      if (retryCount === 0) {
        // A request that raced this one may already have renewed the token; refreshing again
        // would only spend the new refresh token.
        const current = TokenStore.getAccessToken();
        const renewed = current !== null && current !== token;
        if (renewed || (await this.refreshToken())) {
          return this.request<T>(path, options, retryCount + 1);
        }
      }
      this.declareSessionExpired();
      throw new SessionExpiredError();
    }
    if (!response.ok) throw await toApiError(response);
    if (response.status === 204 || response.status === 205) return undefined as T;

    const text = await response.text();
    if (text.trim() === '') return null as T;
    try {
      return JSON.parse(text) as T;
    } catch {
      console.error('Failed to parse JSON response:', text);
      throw new Error('Invalid JSON response from server');
    }
  }

  /**
   * Buys a new access token with the stored refresh token. Concurrent callers share one
   * request and its outcome. Yields whether a new access token is stored.
   */
  refreshToken(): Promise<boolean> {
    this.refreshPromise ??= this.performRefresh().finally(() => {
      this.refreshPromise = null;
    });
    return this.refreshPromise;
  }

  private async performRefresh(): Promise<boolean> {
    const refresh = TokenStore.getRefreshToken();
    if (!refresh) return false;
    try {
      const response = await fetch(`${this.getBaseURL()}token/refresh/`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ refresh }),
      });
      if (!response.ok) return false;
      const body = (await response.json()) as { access?: unknown; refresh?: unknown } | null;
      if (typeof body?.access !== 'string' || body.access === '') {
        throw new Error('the answer holds no access token');
      }
      const next = typeof body.refresh === 'string' && body.refresh !== '' ? body.refresh : refresh;
      TokenStore.setTokens(body.access, next);
      return true;
    } catch (error) {
      console.error('Token refresh error:', error instanceof Error ? error.message : error);
      return false;
    }
  }

  /** Ends the session once: clears storage, tells the page, then moves to sign-in. */
  private declareSessionExpired(): void {
    if (this.sessionExpired) return;
    this.sessionExpired = true;
    TokenStore.clearTokens();
    window.dispatchEvent(new Event(SESSION_EXPIRED_EVENT));
    setTimeout(() => {
      if (!pageLocation.path().includes('/signin')) pageLocation.replace('/signin');
    }, SESSION_EXPIRED_REDIRECT_MS);
  }

  private post<T>(path: string, body?: unknown): Promise<T> {
    return this.request<T>(path, {
      method: 'POST',
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  }

  private patch<T>(path: string, body: unknown): Promise<T> {
    return this.request<T>(path, { method: 'PATCH', body: JSON.stringify(body) });
  }

  private async signIn(path: string, body: Record<string, unknown>): Promise<AuthResult> {
    const answer = await this.request<unknown>(path, {
      method: 'POST',
      body: JSON.stringify(body),
      anonymous: true,
    });
    const result = authResultOf(answer, path);
    this.sessionExpired = false;
    return result;
  }

  // Authentication and account

  login(email: string, password: string): Promise<AuthResult> {
    return this.signIn('auth/login/', { email, password });
  }

  signup(data: SignupData): Promise<AuthResult> {
    return this.signIn('auth/signup/', { ...data, registration_source: getClientType() });
  }

  googleLogin(idToken: string, timezone: string): Promise<AuthResult> {
    return this.signIn('auth/google/', {
      id_token: idToken,
      timezone,
      registration_source: getClientType(),
    });
  }

  googleLoginWithCode(code: string, redirectUri: string, timezone: string): Promise<AuthResult> {
    return this.signIn('auth/google/', {
      authorization_code: code,
      redirect_uri: redirectUri,
      timezone,
      registration_source: getClientType(),
    });
  }

  appleLogin(
    identityToken: string,
    firstName: string,
    lastName: string,
    timezone: string,
  ): Promise<AuthResult> {
    return this.signIn('auth/apple/', {
      identity_token: identityToken,
      first_name: firstName,
      last_name: lastName,
      timezone,
      registration_source: getClientType(),
    });
  }

  appleLoginWithCode(
    code: string,
    redirectUri: string,
    clientId: string,
    timezone: string,
  ): Promise<AuthResult> {
    return this.signIn('auth/apple/', {
      authorization_code: code,
      redirect_uri: redirectUri,
      client_id: clientId,
      timezone,
      registration_source: getClientType(),
    });
  }

  async getProfile(): Promise<User> {
    return memberOf<User>(await this.request('auth/profile/'), 'user', 'auth/profile/');
  }

  async updateProfile(fields: UserUpdate): Promise<User> {
    return memberOf<User>(await this.patch('auth/profile/', fields), 'user', 'auth/profile/');
  }

  /** Ends the session at the service; the stored tokens are cleared whatever happens. */
  async logout(): Promise<void> {
    try {
      await this.post('auth/logout/');
    } catch (error) {
      // The session ends locally either way; the service forgets the tokens when they lapse.
      console.error('Logout error:', error);
    } finally {
      TokenStore.clearTokens();
    }
  }

  async verifyEmail(token: string): Promise<VerifyEmailResult> {
    const path = 'auth/verify-email/';
    const result = await this.post<VerifyEmailResult | null>(path, { token });
    if (!result || typeof result !== 'object') throw unexpectedAnswer(path);
    return result;
  }

  async resendVerificationEmail(email: string): Promise<void> {
    await this.post('auth/resend-verification/', { email });
  }

  async forgotPassword(email: string): Promise<void> {
    await this.post('auth/forgot-password/', { email });
  }

  async resetPassword(token: string, newPassword: string, confirmation: string): Promise<void> {
    await this.post('auth/reset-password/', {
      token,
      new_password: newPassword,
      new_password_confirm: confirmation,
    });
  }

  async changePassword(current: string, newPassword: string, confirmation: string): Promise<void> {
    await this.post('auth/change-password/', {
      current_password: current,
      new_password: newPassword,
      new_password_confirm: confirmation,
    });
  }

  /** Gives a password to an account that signed up through Google or Apple. */
  async setPassword(newPassword: string, confirmation: string): Promise<void> {
    await this.post('auth/change-password/', {
      new_password: newPassword,
      new_password_confirm: confirmation,
    });
  }

  async completeOnboarding(useAreas: boolean): Promise<User> {
    const path = 'auth/complete-onboarding/';
    return memberOf<User>(await this.post(path, { use_areas: useAreas }), 'user', path);
  }

  async clearAllData(): Promise<void> {
    await this.post('auth/clear-all-data/', { confirmation: 'delete' });
  }

  async deleteAccount(): Promise<void> {
    await this.post('auth/delete-account/', { confirmation: 'delete' });
  }

  // Areas

  async listAreas(): Promise<Area[]> {
    return listOf<Area>(await this.request('areas/'), 'areas/');
  }

  createArea(fields: AreaFields): Promise<Area> {
    return this.post<Area>('areas/', fields);
  }

  getArea(id: number): Promise<Area> {
    return this.request<Area>(`areas/${pathId(id)}/`);
  }

  updateArea(id: number, fields: Partial<AreaFields>): Promise<Area> {
    return this.patch<Area>(`areas/${pathId(id)}/`, fields);
  }

  async deleteArea(id: number, force = false): Promise<void> {
    await this.request(`areas/${pathId(id)}/${force ? '?force=true' : ''}`, { method: 'DELETE' });
  }

  async reorderArea(areaId: number, newOrder: number): Promise<AreaReorderResult> {
    const path = 'areas/reorder/';
    const result = await this.post<unknown>(path, { area_id: areaId, new_order: newOrder });
    return {
      areas: listOf<Area>(memberOf(result, 'areas', path), path),
      rebalanced: rebalancedOf(result),
    };
  }

  // Activities

  async listActivities(): Promise<Activity[]> {
    return listOf<Activity>(await this.request('activities/'), 'activities/');
  }

  createActivity(fields: ActivityFields): Promise<Activity> {
    return this.post<Activity>('activities/', fields);
  }

  getActivity(id: number): Promise<Activity> {
    return this.request<Activity>(`activities/${pathId(id)}/`);
  }

  updateActivity(id: number, fields: Partial<ActivityFields>): Promise<Activity> {
    return this.patch<Activity>(`activities/${pathId(id)}/`, fields);
  }

  /**
   * Deletes an activity. Without `force`, an activity with time entries is refused with an
   * `ApiError` whose field errors hold `time_entry_count`.
   */
  async deleteActivity(id: number, force = false): Promise<void> {
    const path = `activities/${pathId(id)}/${force ? '?force=true' : ''}`;
    await this.request(path, { method: 'DELETE' });
  }

  /**
   * NOTE: this really deletes the activity when it has no entries; the service offers no dry
   * run.
   */
  async checkActivityDeletable(id: number): Promise<DeletableCheck> {
    try {
      await this.request(`activities/${pathId(id)}/`, { method: 'DELETE' });
      return { canDelete: true, timeEntryCount: 0 };
    } catch (error) {
      const count = fieldErrorsOf(error)?.time_entry_count;
      if (typeof count === 'number') return { canDelete: false, timeEntryCount: count };
      throw error;
    }
  }

  async reorderActivity(
    activityId: number,
    newParentId: number | null,
    newOrder: number,
  ): Promise<ActivityReorderResult> {
    const path = 'activities/reorder/';
    const result = await this.post<unknown>(path, {
      activity_id: activityId,
      new_parent_id: newParentId,
      new_order: newOrder,
    });
    return {
      activities: listOf<Activity>(memberOf(result, 'activities', path), path),
      rebalanced: rebalancedOf(result),
    };
  }

  async getActivitiesByDate(date: DayKey): Promise<PlanItem[]> {
    const path = `activities/by-date/${queryOf([['date', date]])}`;
    return listOf<PlanItem>(await this.request(path), path);
  }

  async getActivitiesByWeek(date: DayKey, weekStartDay?: number): Promise<PlanItem[]> {
    const path = `activities/by-week/${queryOf([
      ['date', date],
      ['week_start_day', weekStartDay],
    ])}`;
    return listOf<PlanItem>(await this.request(path), path);
  }

  async getActivitiesByMonth(date: DayKey): Promise<PlanItem[]> {
    const path = `activities/by-month/${queryOf([['date', date]])}`;
    return listOf<PlanItem>(await this.request(path), path);
  }

  // Tracking and time entries

  startTracking(activityId: number): Promise<TimeEntry> {
    return this.post<TimeEntry>('time-tracking/start/', { activity_id: activityId });
  }

  async stopTracking(): Promise<void> {
    await this.post('time-tracking/stop/');
  }

  switchTracking(activityId: number): Promise<SwitchResult> {
    return this.post<SwitchResult>('time-tracking/switch/', { activity_id: activityId });
  }

  /** The running entry, or null when nothing runs. */
  async getCurrentTracking(): Promise<TimeEntry | null> {
    return (await this.request<TimeEntry | null | undefined>('time-tracking/current/')) ?? null;
  }

  async getTimeEntries(filter: TimeEntriesFilter = {}): Promise<TimeEntry[]> {
    const path = `time-tracking/entries/${queryOf([
      ['start_date', filter.startDate || null],
      ['end_date', filter.endDate || null],
      ['activity_id', filter.activityId],
    ])}`;
    return listOf<TimeEntry>(await this.request(path), path);
  }

  async getTimeEntriesByDate(date: DayKey): Promise<TimeEntry[]> {
    const path = `time-tracking/entries/by-date/${queryOf([['date', date]])}`;
    return listOf<TimeEntry>(await this.request(path), path);
  }

  /** Activity ids, most recent first. */
  async getRecentActivityIds(): Promise<number[]> {
    const path = 'time-tracking/recent-activities/';
    return listOf<number>(await this.request(path), path);
  }

  async deleteTimeEntry(id: number): Promise<void> {
    await this.request(`time-tracking/entries/${pathId(id)}/`, { method: 'DELETE' });
  }

  updateTimeEntry(id: number, fields: Partial<TimeEntry>): Promise<TimeEntry> {
    return this.patch<TimeEntry>(`time-tracking/entries/${pathId(id)}/`, fields);
  }

  async adjustBoundary(
    entryId: number,
    boundary: EntryBoundary,
    newTime: Instant,
    selectedDate: DayKey,
  ): Promise<void> {
    await this.post('time-tracking/adjust-boundary/', {
      entry_id: entryId,
      boundary,
      new_time: newTime,
      selected_date: selectedDate,
    });
  }

  replaceActivity(
    entryId: number,
    newActivityId: number,
    selectedDate: DayKey,
  ): Promise<EntryChange> {
    return this.post<EntryChange>('time-tracking/replace-activity/', {
      entry_id: entryId,
      new_activity_id: newActivityId,
      selected_date: selectedDate,
    });
  }

  splitEntry(
    entryId: number,
    splitTime: Instant,
    newActivityId: number,
    selectedDate: DayKey,
  ): Promise<SplitResult> {
    return this.post<SplitResult>('time-tracking/split-entry/', {
      entry_id: entryId,
      split_time: splitTime,
      new_activity_id: newActivityId,
      selected_date: selectedDate,
    });
  }

  createManualEntry(
    activityId: number,
    startTime: Instant,
    endTime: Instant,
  ): Promise<EntryChange> {
    return this.post<EntryChange>('time-tracking/create-entry/', {
      activity_id: activityId,
      start_time: startTime,
      end_time: endTime,
    });
  }

  // Statistics and layout

  getStatistics(query: StatisticsQuery): Promise<StatisticsResult> {
    const period: [string, string | null][] =
      query.periodType === 'custom'
        ? [
            ['start_date', query.startDate || null],
            ['end_date', query.endDate || null],
          ]
        : [['date', query.date || null]];
    return this.request<StatisticsResult>(
      `statistics/${queryOf([
        ['group_by', query.groupBy],
        ['period_type', query.periodType],
        ...period,
        ['week_start_day', query.weekStartDay],
      ])}`,
    );
  }

  getStatisticsHistory(query: StatisticsHistoryQuery): Promise<StatisticsHistory> {
    return this.request<StatisticsHistory>(
      `statistics/history/${queryOf([
        ['item_type', query.itemType],
        ['item_id', query.itemId],
        ['period_type', query.periodType],
        ['count', query.count ? query.count : null],
        ['offset', query.offset !== undefined && query.offset > 0 ? query.offset : null],
        ['week_start_day', query.weekStartDay],
      ])}`,
    );
  }

  async getTilePositions(): Promise<TilePosition[]> {
    return listOf<TilePosition>(await this.request('tile-positions/'), 'tile-positions/');
  }

  async saveTilePositions(positions: TilePosition[]): Promise<TilePosition[]> {
    const path = 'tile-positions/save/';
    return listOf<TilePosition>(await this.post(path, { positions }), path);
  }
}

function rebalancedOf(result: unknown): boolean {
  return (result as { rebalanced?: unknown } | null)?.rebalanced === true;
}

/** The page's single client. */
export const apiClient = new ApiClient();
