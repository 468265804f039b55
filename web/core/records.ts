/**
 * The records the web client exchanges with the Velmora service and keeps in its stores.
 *
 * NOTE: records are kept and passed on exactly as the service sent them, so any field it adds
 * beyond these types survives a round trip through the stores. Never rebuild a record field by
 * field; spread it (`{ ...activity, name }`) when a copy with a change is needed.
 *
 * Identifiers are positive integers; instants are ISO 8601 text (sent as `toISOString()`);
 * a day key is the local calendar date "yyyy-MM-dd".
 */

/** ISO 8601 instant as text. */
export type Instant = string;
/** Local calendar date "yyyy-MM-dd". */
export type DayKey = string;
/** CSS colour "#rrggbb". */
export type HexColor = string;

/** Colour shown for areas, activities and statistics rows that have none. */
export const DEFAULT_ITEM_COLOR = '#3b82f6';
/** Colour shown for the icons of time entries that have none. */
export const DEFAULT_ENTRY_ICON_COLOR = '#6b7280';

export interface AuthTokens {
  /** JSON Web Token whose payload carries `exp` in seconds since the epoch. */
  access: string;
  /** May be empty when the service did not hand one out. */
  refresh: string;
}

export interface User {
  email: string;
  is_email_verified: boolean;
  /** Exactly `false` means the account has no password yet. */
  has_password?: boolean;
  /** IANA zone name. */
  timezone: string;
  /** Null or absent counts as true: see `usesAreas`. */
  use_areas?: boolean | null;
  onboarding_completed: boolean;
  activity_form_tour_completed?: boolean;
}

/** The fields of `User` that `updateProfile` may send. */
export type UserUpdate = Partial<
  Pick<User, 'timezone' | 'use_areas' | 'onboarding_completed' | 'activity_form_tour_completed'>
>;

/** Whether the user works with life areas; an unset choice counts as yes. */
export function usesAreas(user: Pick<User, 'use_areas'> | null | undefined): boolean {
  return user?.use_areas !== false;
}

export interface SocialAccount {
  provider: string;
  name: string;
}

export interface AuthResult {
  tokens: AuthTokens;
  user: User;
  social_account?: SocialAccount | null;
}

export interface Area {
  id: number;
  name: string;
  color: HexColor | null;
}

export type AreaFields = Pick<Area, 'name' | 'color'>;

export interface AreaAssignment {
  area_id: number;
  /** Whole number from 1 to 100; the shares of one activity add up to 100. */
  percentage: number;
}

export type GoalType = 'minimum' | 'maximum' | 'exact';
export type GoalPeriodType = 'daily' | 'workday' | 'weekend' | 'weekly' | 'monthly';

export type WeekdayName =
  'monday' | 'tuesday' | 'wednesday' | 'thursday' | 'friday' | 'saturday' | 'sunday';

export interface CustomSchedule {
  type: 'weekly' | 'monthly';
  /** Weekday names, or day numbers "1" to "31" and "last"; missing or null means no goal. */
  schedule: Partial<Record<string, number | null>>;
}

/** Written by the service in camelCase, and sent back the same way. */
export interface ActivityGoal {
  goalType: GoalType;
  /** Minutes per period; for a custom schedule the sum of its values. */
  targetMinutes: number;
  periodType: GoalPeriodType;
  customSchedule?: CustomSchedule;
}

export interface TrackedTime {
  hours: number;
  minutes: number;
  seconds: number;
}

export interface Activity {
  id: number;
  name: string;
  /** "icon:<registry name>", an emoji or flag text, or null. */
  icon: string | null;
  /** Only meaningful for "icon:" icons. */
  icon_color: HexColor | null;
  parent_id: number | null;
  order: number;
  trackable: boolean;
  assignments: AreaAssignment[];
  goal: ActivityGoal | null;
  /** Absent counts as zero. */
  todayTrackedTime?: TrackedTime;
  created_at?: Instant;
  updated_at?: Instant;
}

/** What create and update send for an activity. */
export type ActivityFields = Pick<
  Activity,
  'name' | 'icon' | 'icon_color' | 'parent_id' | 'trackable' | 'assignments' | 'goal'
>;

export interface TimeEntry {
  id: number;
  activity_id: number;
  start_time: Instant;
  /** Null while the entry runs. */
  end_time: Instant | null;
  is_active: boolean;
  /** When present, the entry counts toward today from this instant instead of `start_time`. */
  today_start_time?: Instant;
  /** Minutes, on finished entries only. */
  duration?: number;
  activity_name: string;
  activity_icon: string | null;
  activity_icon_color: HexColor | null;
}

export interface SwitchResult {
  old_entry: TimeEntry;
  new_entry: TimeEntry;
}

export interface EntryChange {
  entry: TimeEntry;
  /** Entries the service merged into `entry`; they no longer exist. */
  merged_entry_ids: number[];
}

export interface SplitResult {
  first_entry: TimeEntry;
  second_entry: TimeEntry;
}

export interface ActivityReorderResult {
  activities: Activity[];
  rebalanced: boolean;
}

export interface AreaReorderResult {
  areas: Area[];
  rebalanced: boolean;
}

export type ReorderResult = ActivityReorderResult | AreaReorderResult;

/** Built by the client from the outcome of a plain activity deletion. */
export interface DeletableCheck {
  canDelete: boolean;
  timeEntryCount: number;
}

/** A row of the by-date, by-week and by-month plans: an activity plus its goal for the period. */
type PlanItemBase = Pick<
  Activity,
  'id' | 'name' | 'icon' | 'icon_color' | 'parent_id' | 'assignments'
> &
  Partial<Omit<Activity, 'id' | 'name' | 'icon' | 'icon_color' | 'parent_id' | 'assignments'>>;

export interface PlanItem extends PlanItemBase {
  dailyGoalMinutes?: number | null;
  weeklyGoalMinutes?: number | null;
  monthlyGoalMinutes?: number | null;
}

export type StatisticsGroupBy = 'activity' | 'area';
export type StatisticsPeriodType = 'day' | 'week' | 'month' | 'quarter' | 'year' | 'custom';

export interface StatisticsQuery {
  groupBy: StatisticsGroupBy;
  periodType: StatisticsPeriodType;
  /** A day inside the period; not sent for "custom". */
  date?: DayKey;
  /** Inclusive bounds of a "custom" period. */
  startDate?: DayKey;
  endDate?: DayKey;
  /** 0 (Sunday) to 6 (Saturday). */
  weekStartDay?: number;
}

export interface StatisticsItem {
  id: number;
  name: string;
  icon?: string | null;
  icon_color?: HexColor | null;
  color: HexColor;
  gradient_colors?: HexColor[];
  /** Minutes of this item itself, not of its children. */
  minutes: number;
  percentage: number;
}

export interface StatisticsResult {
  period: { start: string; end: string; label: string };
  total_minutes: number;
  items: StatisticsItem[];
}

export type HistoryItemType = 'activity' | 'area';
export type HistoryPeriodType = 'day' | 'week' | 'month';

export interface StatisticsHistoryQuery {
  itemType: HistoryItemType;
  itemId: number;
  periodType: HistoryPeriodType;
  /** Number of periods; left to the service when 0 or absent. */
  count?: number;
  /** Periods back from the current one; 0 or absent means none. */
  offset?: number;
  weekStartDay?: number;
}

export interface HistoryPoint {
  start_date: DayKey;
  end_date: DayKey;
  period_label: string;
  minutes: number;
  goal_minutes: number | null;
}

export interface StatisticsHistory {
  goal_type: GoalType | null;
  /** Oldest first. */
  data_points: HistoryPoint[];
}

/** A tile's cell in the track screen's 12-column grid. */
export interface TilePosition {
  activityId: number;
  col: number;
  row: number;
}

export interface VerifyEmailResult {
  message: string;
  user?: User;
}

export interface TimeEntriesFilter {
  startDate?: DayKey;
  endDate?: DayKey;
  activityId?: number;
}

export type EntryBoundary = 'start' | 'end';
