import { ChevronDown, Plus, X } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import { ActivityIcon } from '@/components/activity-icon';
import { ActivityPicker } from '@/components/activity-picker';
import { IconPicker, loadIconPicker } from '@/components/icon-picker';
import { Button } from '@/components/ui/button';
import { cn } from '@/components/ui/cn';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/components/ui/dialog';
import { Input, Label } from '@/components/ui/input';
import { isTourInteraction } from '@/components/ui/overlay-guards';
import { Switch } from '@/components/ui/switch';
import { apiClient, fieldErrorsOf, isSessionExpiredError } from '@/core/api-client';
import { useAuth } from '@/core/auth-provider';
import { useActivities } from '@/core/data-store';
import { usesAreas, type Activity, type Area } from '@/core/records';

import { AreaRows } from './area-rows';
import { redistribute } from './area-split';
import { AreaSplitRing } from './area-split-ring';
import {
  buildPayload,
  defaultValues,
  errorsFromFailure,
  excludedParentIds,
  nextFreeArea,
  nextRowKey,
  sampleAssignments,
  sampleIconName,
  sampleParent,
  sectionsToExpand,
  validate,
  valuesFromActivity,
  withEqualSplit,
  type FormValues,
  type Section,
  type SectionErrors,
} from './form-model';
import {
  FILL_SAMPLE_EVENT,
  FORM_TOUR_DELAY_MS,
  FormTour,
  type FillSampleDetail,
} from './form-tour';
import { GoalFields } from './goal-section';

export type ActivityFormMode =
  { kind: 'create'; parentId?: number | null } | { kind: 'edit'; activity: Activity };

export interface ActivityFormDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  mode: ActivityFormMode;
  activities: readonly Activity[];
  areas: readonly Area[];
}

type Expandable = 'assignments' | 'goal';

const NAME_ORDER = new Intl.Collator(undefined, { sensitivity: 'base' });
const NO_IDS: number[] = [];
const NO_ACTIVITIES: Activity[] = [];
type Touched = Partial<Record<Section, boolean>>;

function assignmentsSubtitle(values: FormValues, useAreas: boolean): string {
  if (!values.trackableEnabled) return 'Category or folder (not trackable)';
  if (!useAreas) return 'Can be time-tracked';
  const count = values.assignments.length;
  if (count === 0) return 'Assign areas for time tracking';
  return `${count} area${count === 1 ? '' : 's'} assigned`;
}

function FieldMessage({ children, id }: { children: ReactNode; id?: string }) {
  return (
    <p id={id} role="alert" className="text-xs font-medium text-destructive">
      {children}
    </p>
  );
}

/** A section with a switch in its header that expands and collapses its body. */
function SwitchSection({
  tour,
  title,
  subtitle,
  checked,
  onCheckedChange,
  expanded,
  onToggle,
  canExpand,
  headerExtra,
  children,
}: {
  tour: string;
  title: string;
  subtitle: string;
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  expanded: boolean;
  onToggle: () => void;
  canExpand: boolean;
  headerExtra?: ReactNode;
  children: ReactNode;
}) {
  const bodyId = `section-${tour}`;
  return (
    <section data-tour={tour} className="rounded-xl border" aria-label={title}>
      <div className="flex items-center gap-3 px-3 py-2.5">
        <button
          type="button"
          className="flex min-w-0 flex-1 cursor-pointer items-center gap-2 text-left disabled:cursor-default"
          aria-expanded={expanded}
          aria-controls={bodyId}
          disabled={!canExpand}
          onClick={onToggle}
        >
          <ChevronDown
            aria-hidden="true"
            className={cn(
              'size-4 shrink-0 text-muted-foreground transition-transform',
              !expanded && '-rotate-90',
              !canExpand && 'opacity-40',
            )}
          />
          <span className="flex min-w-0 flex-col">
            <span className="text-sm font-medium">{title}</span>
            <span className="truncate text-xs text-muted-foreground" data-slot="section-subtitle">
              {subtitle}
            </span>
          </span>
        </button>
        {headerExtra}
        <Switch checked={checked} onCheckedChange={onCheckedChange} aria-label={title} />
      </div>
      {expanded ? (
        <div id={bodyId} className="border-t px-3 py-3">
          {children}
        </div>
      ) : null}
    </section>
  );
}

/**
 * The dialog in which one activity is created or edited: icon and name, parent,
 * trackable with the area split, and the time goal. It validates, saves through the activity
 * store and closes on success; the first opening for a new activity runs the form tour.
 */
export function ActivityFormDialog({
  open,
  onOpenChange,
  mode,
  activities,
  areas,
}: ActivityFormDialogProps) {
  const { user, updateUser } = useAuth();
  const { addActivity, updateActivity } = useActivities();
  const useAreas = usesAreas(user);
  const editing = mode.kind === 'edit' ? mode.activity : null;
  const editedId = editing?.id ?? null;

  const [values, setValues] = useState<FormValues>(() => defaultValues());
  const [errors, setErrors] = useState<SectionErrors>({});
  const [touched, setTouched] = useState<Touched>({});
  const [submitted, setSubmitted] = useState(false);
  const [expanded, setExpanded] = useState<Set<Expandable>>(new Set());
  const [view, setView] = useState<'form' | 'icon'>('form');
  const [saving, setSaving] = useState(false);
  const [droppedKeys, setDroppedKeys] = useState<string[]>([]);
  const [tourRunning, setTourRunning] = useState(false);

  const latest = useRef({ values, activities, areas, useAreas });
  latest.current = { values, activities, areas, useAreas };

  // Each opening starts from the defaults, the preset parent or the edited activity; set while
  // rendering the opening, so the dialog's first frame already shows the filled form.
  const openingKey = open
    ? `${mode.kind}-${editedId ?? (mode.kind === 'create' ? (mode.parentId ?? '') : '')}`
    : null;
  const [seenOpening, setSeenOpening] = useState<string | null>(null);
  if (openingKey !== seenOpening) {
    setSeenOpening(openingKey);
    if (openingKey !== null) {
      if (editing) {
        const filled = valuesFromActivity(editing);
        setValues(filled.values);
        setDroppedKeys(filled.droppedScheduleKeys);
        setExpanded(new Set());
      } else {
        setValues(defaultValues(mode.kind === 'create' ? (mode.parentId ?? null) : null));
        setDroppedKeys([]);
        setExpanded(new Set(useAreas ? ['assignments'] : []));
      }
      setErrors({});
      setTouched({});
      setSubmitted(false);
      setView('form');
      setSaving(false);
    }
  }

  // The form tour: once per opening of a new activity, 400 ms after it opened.
  const tourWanted =
    open && mode.kind === 'create' && user !== null && user.activity_form_tour_completed !== true;
  const tourStarted = useRef(false);
  useEffect(() => {
    if (!open) {
      tourStarted.current = false;
      setTourRunning(false);
      return;
    }
    if (!tourWanted) {
      setTourRunning(false);
      return;
    }
    if (tourStarted.current) return;
    const timer = window.setTimeout(() => {
      tourStarted.current = true;
      setTourRunning(true);
    }, FORM_TOUR_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [open, tourWanted]);

  const finishTour = useCallback(async () => {
    setTourRunning(false);
    try {
      const updated = await apiClient.updateProfile({ activity_form_tour_completed: true });
      updateUser(updated);
    } catch (error) {
      console.error('Failed to mark form tour completed:', error);
    }
  }, [updateUser]);

  const change = useCallback((patch: Partial<FormValues>) => {
    setValues((current) => ({ ...current, ...patch }));
    if ('targetMinutes' in patch || 'customSchedule' in patch) {
      setErrors((current) => ({ ...current, goal: undefined }));
    }
  }, []);

  const setSection = (section: Expandable, on: boolean) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (on) next.add(section);
      else next.delete(section);
      return next;
    });

  // The tour's sample fill.
  useEffect(() => {
    if (!open) return;
    const onFill = (event: Event) => {
      const detail = (event as CustomEvent<FillSampleDetail>).detail;
      const { activities: list, areas: areaList, useAreas: withAreas } = latest.current;
      switch (detail?.field) {
        case 'icon-name':
          setValues((current) => sampleIconName(current));
          break;
        case 'parent':
          setValues((current) =>
            current.parent_id !== null
              ? current
              : { ...current, parent_id: sampleParent(current.name, list) },
          );
          break;
        case 'assignments':
          if (!withAreas) break;
          setValues((current) =>
            current.assignments.length > 0 || !current.trackableEnabled
              ? current
              : { ...current, trackableEnabled: true, assignments: sampleAssignments(areaList) },
          );
          setSection('assignments', true);
          break;
        case 'goal':
          setValues((current) =>
            current.goalEnabled
              ? current
              : {
                  ...current,
                  goalEnabled: true,
                  goalType: 'minimum',
                  periodType: 'daily',
                  targetMinutes: 60,
                  customSchedule: null,
                },
          );
          setSection('goal', true);
          break;
        case 'goal-type':
          if (detail.goalType) {
            const goalType = detail.goalType;
            setValues((current) => ({ ...current, goalType }));
          }
          break;
        default:
          break;
      }
    };
    window.addEventListener(FILL_SAMPLE_EVENT, onFill);
    return () => window.removeEventListener(FILL_SAMPLE_EVENT, onFill);
  }, [open]);

  // Worked out only while the form is open: the closed dialog renders again with every change
  // of the activity list (a reorder, a reload), which should not sort hundreds of names.
  const excluded = useMemo(
    () => (open ? excludedParentIds(activities, editedId) : NO_IDS),
    [open, activities, editedId],
  );
  // Handed to the picker in its own order: its sort then finds the list sorted and is quick,
  // where sorting hundreds of names by comparisons with options would hold up every opening.
  const parentChoices = useMemo(
    () =>
      open ? [...activities].sort((a, b) => NAME_ORDER.compare(a.name, b.name)) : NO_ACTIVITIES,
    [open, activities],
  );

  const close = () => onOpenChange(false);

  const shown = (section: Section): string | null => {
    const message = errors[section];
    if (!message) return null;
    if (section === 'form') return message;
    return submitted || touched[section] ? message : null;
  };

  const runValidation = (current: FormValues) =>
    validate(current, { useAreas, activities: latest.current.activities });

  const submit = async () => {
    if (saving) return;
    const found = runValidation(values);
    setSubmitted(true);
    if (Object.keys(found).length > 0) {
      setErrors(found);
      const open = sectionsToExpand(found, values);
      if (open.length > 0) setExpanded((current) => new Set([...current, ...open]));
      return;
    }
    setErrors({});
    const payload = buildPayload(values, useAreas);
    setSaving(true);
    try {
      if (editing) await updateActivity(editing.id, payload);
      else await addActivity(payload);
      setSaving(false);
      close();
    } catch (error) {
      setSaving(false);
      if (isSessionExpiredError(error)) return;
      const message = error instanceof Error ? error.message : String(error);
      const next = errorsFromFailure(fieldErrorsOf(error), message);
      setErrors(next);
      setTouched({ name: true, parent: true, assignments: true, goal: true, trackable: true });
      const opened = sectionsToExpand(next, values);
      if (opened.length > 0) setExpanded((current) => new Set([...current, ...opened]));
    }
  };

  // Area rows.
  const addRow = () =>
    setValues((current) => ({
      ...current,
      assignments: withEqualSplit([
        ...current.assignments,
        { key: nextRowKey(), area_id: nextFreeArea(areas, current.assignments), percentage: 0 },
      ]),
    }));
  const removeRow = (key: number) =>
    setValues((current) => ({
      ...current,
      assignments: withEqualSplit(current.assignments.filter((row) => row.key !== key)),
    }));
  const setRowArea = (key: number, areaId: number) =>
    setValues((current) => ({
      ...current,
      assignments: current.assignments.map((row) =>
        row.key === key ? { ...row, area_id: areaId } : row,
      ),
    }));
  const setRowPercentage = (key: number, typed: number) =>
    setValues((current) => {
      const index = current.assignments.findIndex((row) => row.key === key);
      if (index < 0) return current;
      const next = redistribute(
        current.assignments.map((row) => row.percentage),
        index,
        typed,
      );
      return {
        ...current,
        assignments: current.assignments.map((row, at) => ({
          ...row,
          percentage: next[at] ?? row.percentage,
        })),
      };
    });
  const setSplit = (percentages: number[]) =>
    setValues((current) => ({
      ...current,
      assignments: current.assignments.map((row, at) => ({
        ...row,
        percentage: percentages[at] ?? row.percentage,
      })),
    }));

  const assignmentsExpandable = values.trackableEnabled && useAreas;
  const assignmentsOpen = assignmentsExpandable && expanded.has('assignments');
  const goalOpen = values.goalEnabled && expanded.has('goal');
  const ringReady =
    !assignmentsOpen &&
    values.trackableEnabled &&
    useAreas &&
    values.assignments.length > 0 &&
    values.assignments.every((row) => row.area_id !== null);

  const keepOpen = tourRunning;
  const guardOutside = (event: { target: EventTarget | null; preventDefault(): void }) => {
    if (keepOpen || isTourInteraction(event.target)) event.preventDefault();
  };

  const nameError = shown('name');
  const formError = shown('form');

  return (
    <>
      <Dialog
        open={open && view === 'form'}
        onOpenChange={(next) => {
          if (!next && view === 'icon') return;
          if (!next) close();
        }}
      >
        <DialogContent
          data-slot="activity-form"
          className="max-w-xl"
          onInteractOutside={guardOutside}
          onEscapeKeyDown={(event) => {
            if (keepOpen || document.body.hasAttribute('data-tour-dialog-step')) {
              event.preventDefault();
            }
          }}
        >
          <DialogHeader>
            <DialogTitle>{editing ? 'Edit Activity' : 'Add New Activity'}</DialogTitle>
            <DialogDescription>
              {editing ? 'Update activity settings' : 'Create a new activity with area assignments'}
            </DialogDescription>
          </DialogHeader>
          <form
            noValidate
            className="flex flex-col gap-4"
            onSubmit={(event) => {
              event.preventDefault();
              void submit();
            }}
          >
            {formError ? (
              <div
                role="alert"
                data-slot="form-error"
                className="rounded-lg border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm text-destructive"
              >
                {formError}
              </div>
            ) : null}

            <div className="flex items-end gap-3" data-tour="icon-name-section">
              <div className="flex flex-col gap-1.5">
                <Label>Icon</Label>
                <div className="flex items-center gap-1">
                  <Button
                    type="button"
                    variant="outline"
                    className="size-10 p-0"
                    aria-label={values.icon ? 'Change icon' : 'Choose icon'}
                    onPointerEnter={() => void loadIconPicker()}
                    onFocus={() => void loadIconPicker()}
                    onClick={() => setView('icon')}
                    data-slot="icon-button"
                  >
                    {values.icon ? (
                      <ActivityIcon
                        icon={values.icon}
                        color={values.iconColor}
                        defaultColor={values.iconColor}
                        size={22}
                        view="form"
                      />
                    ) : (
                      <Plus className="size-4 text-muted-foreground" aria-hidden="true" />
                    )}
                  </Button>
                  {values.icon ? (
                    <Button
                      type="button"
                      variant="ghost"
                      size="icon"
                      title="Remove icon"
                      aria-label="Remove icon"
                      onClick={() => change({ icon: '' })}
                    >
                      <X className="size-4" aria-hidden="true" />
                    </Button>
                  ) : null}
                </div>
              </div>
              <div className="flex min-w-0 flex-1 flex-col gap-1.5">
                <Label htmlFor="activity-name">Activity Name</Label>
                <Input
                  id="activity-name"
                  placeholder="e.g., Play Tennis"
                  value={values.name}
                  aria-invalid={nameError ? true : undefined}
                  aria-describedby={nameError ? 'activity-name-error' : undefined}
                  onChange={(event) => change({ name: event.target.value })}
                  onBlur={() => {
                    setTouched((current) => ({ ...current, name: true }));
                    const found = runValidation(latest.current.values);
                    setErrors((current) => ({ ...current, name: found.name }));
                  }}
                />
              </div>
            </div>
            {nameError ? <FieldMessage id="activity-name-error">{nameError}</FieldMessage> : null}

            <div className="flex flex-col gap-1.5" data-tour="parent-activity-section">
              <Label>Parent Activity</Label>
              <ActivityPicker
                activities={parentChoices}
                value={values.parent_id}
                onChange={(id) => {
                  change({ parent_id: id });
                  setErrors((current) => ({ ...current, parent: undefined }));
                }}
                excludeIds={excluded}
                placeholder="None"
                showIcons
                showNoneOption
              />
              {shown('parent') ? <FieldMessage>{shown('parent')}</FieldMessage> : null}
            </div>

            {shown('trackable') ? <FieldMessage>{shown('trackable')}</FieldMessage> : null}
            <SwitchSection
              tour="area-assignments-section"
              title="Trackable Activity"
              subtitle={assignmentsSubtitle(values, useAreas)}
              checked={values.trackableEnabled}
              onCheckedChange={(on) => {
                change({ trackableEnabled: on });
                if (useAreas) setSection('assignments', on);
              }}
              expanded={assignmentsOpen}
              canExpand={assignmentsExpandable}
              onToggle={() => setSection('assignments', !expanded.has('assignments'))}
              headerExtra={
                ringReady ? (
                  <AreaSplitRing
                    size={32}
                    areas={areas}
                    assignments={values.assignments.map((row) => ({
                      area_id: row.area_id as number,
                      percentage: row.percentage,
                    }))}
                  />
                ) : null
              }
            >
              {values.trackableEnabled ? (
                <>
                  <AreaRows
                    rows={values.assignments}
                    areas={areas}
                    error={values.assignments.length === 0 ? shown('assignments') : null}
                    onAdd={addRow}
                    onRemove={removeRow}
                    onArea={setRowArea}
                    onPercentage={setRowPercentage}
                    onSplit={setSplit}
                  />
                  {values.assignments.length > 0 && shown('assignments') ? (
                    <div className="mt-2">
                      <FieldMessage>{shown('assignments')}</FieldMessage>
                    </div>
                  ) : null}
                </>
              ) : (
                <p className="text-sm text-muted-foreground">
                  Enable tracking above to assign areas.
                </p>
              )}
            </SwitchSection>

            <SwitchSection
              tour="time-goal-section"
              title="Time Goal"
              subtitle="Set specific time goals or limits"
              checked={values.goalEnabled}
              onCheckedChange={(on) => {
                change({ goalEnabled: on });
                setSection('goal', on);
              }}
              expanded={goalOpen}
              canExpand={values.goalEnabled}
              onToggle={() => setSection('goal', !expanded.has('goal'))}
            >
              <GoalFields values={values} onChange={change} droppedKeys={droppedKeys} />
              {shown('goal') ? (
                <div className="mt-3">
                  <FieldMessage>{shown('goal')}</FieldMessage>
                </div>
              ) : null}
            </SwitchSection>
            {!goalOpen && values.goalEnabled && shown('goal') ? (
              <FieldMessage>{shown('goal')}</FieldMessage>
            ) : null}

            <DialogFooter>
              <Button type="button" variant="outline" onClick={close}>
                Cancel
              </Button>
              <Button type="submit" disabled={saving} data-testid="activity-form-submit">
                {editing ? 'Update Activity' : 'Add Activity'}
              </Button>
            </DialogFooter>
          </form>
        </DialogContent>
      </Dialog>
      {open && view === 'icon' ? (
        <IconPicker
          value={values.icon}
          color={values.iconColor}
          onColorChange={(iconColor) => change({ iconColor })}
          onSelect={(icon) => change({ icon })}
          onClose={() => setView('form')}
        />
      ) : null}
      {open && tourRunning && view === 'form' ? (
        <FormTour useAreas={useAreas} onDone={() => void finishTour()} />
      ) : null}
    </>
  );
}
