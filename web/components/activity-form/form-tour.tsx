import { GuidedTour, type TourStep } from '@/components/guided-tour/guided-tour';

/** The page event a form tour step sends to fill in a sample; its detail names the field. */
export const FILL_SAMPLE_EVENT = 'tour:fill-sample-activity';
export type SampleField = 'icon-name' | 'parent' | 'assignments' | 'goal' | 'goal-type';
export interface FillSampleDetail {
  field: SampleField;
  /** For "goal-type": the type to show. */
  goalType?: 'minimum' | 'maximum' | 'exact';
}

/** How long after the dialog opens the form tour begins. */
export const FORM_TOUR_DELAY_MS = 400;

function fill(detail: FillSampleDetail): void {
  window.dispatchEvent(new CustomEvent<FillSampleDetail>(FILL_SAMPLE_EVENT, { detail }));
}

const quote = (text: string) => `"${text}"`;

export function formTourSteps(useAreas: boolean): TourStep[] {
  return [
    {
      id: 'icon-name',
      target: '[data-tour="icon-name-section"]',
      title: 'Icon & Name',
      body: 'Choose an emoji icon and give your activity a descriptive name.',
      onEnter: () => fill({ field: 'icon-name' }),
    },
    {
      id: 'parent',
      target: '[data-tour="parent-activity-section"]',
      title: 'Parent Activity',
      body: `Nest activities under a parent to build a hierarchy. For example, ${quote('Play Tennis')} could go under ${quote('Health')} or ${quote('Sport')}.`,
      onEnter: () => fill({ field: 'parent' }),
    },
    {
      id: 'assignments',
      target: '[data-tour="area-assignments-section"]',
      title: 'Area Assignments',
      body: 'Assign this activity to one or more life areas and set how much of the time counts toward each. For example, playing tennis might be 50% Health, 25% Leisure, and 25% Social.',
      condition: () => useAreas,
      onEnter: () => fill({ field: 'assignments' }),
    },
    {
      id: 'trackable-info',
      target: '[data-tour="area-assignments-section"]',
      title: 'Trackable Activity',
      body: 'An activity can be trackable (you can start a timer on it) or non-trackable (just a folder to group other activities). Toggle this here.',
      condition: () => !useAreas,
    },
    {
      id: 'goal-intro',
      target: '[data-tour="time-goal-section"]',
      title: 'Time Goals',
      body: 'Set goals to track how much time you spend on an activity. You can choose a goal type, period, and target duration.',
      onEnter: () => fill({ field: 'goal' }),
    },
    {
      id: 'goal-minimum',
      target: '[data-tour="goal-type"]',
      title: 'Minimum Goal',
      body: `${quote('Minimum')} means you want to spend at least this much time. Great for habits you want to build — like exercising at least 1 hour a day.`,
      onEnter: () => fill({ field: 'goal-type', goalType: 'minimum' }),
    },
    {
      id: 'goal-maximum',
      target: '[data-tour="goal-type"]',
      title: 'Maximum Goal',
      body: `${quote('Maximum')} sets an upper limit — you don't want to exceed this amount. Useful for things like screen time or social media.`,
      onEnter: () => fill({ field: 'goal-type', goalType: 'maximum' }),
    },
    {
      id: 'goal-exact',
      target: '[data-tour="goal-type"]',
      title: 'Exact Goal',
      body: `${quote('Exact')} means you're aiming for precisely this amount — not more, not less. Ideal for structured routines like a 30-minute meditation.`,
      onEnter: () => fill({ field: 'goal-type', goalType: 'exact' }),
    },
    {
      id: 'goal-period',
      target: '[data-tour="goal-period"]',
      title: 'Period Strategy',
      body: 'Choose how often the goal repeats: Daily, Workdays only (Mon–Fri), Weekends (Sat–Sun), Weekly, or Monthly. Each period tracks your progress independently.',
      onEnter: () => fill({ field: 'goal-type', goalType: 'minimum' }),
    },
    {
      id: 'goal-duration',
      target: '[data-tour="goal-duration"]',
      title: 'Target Duration',
      body: 'Set how many hours and minutes you want to aim for. Use the +/− buttons to adjust quickly.',
      nextLabel: 'Got it!',
    },
  ];
}

const DIALOG_STEP_IDS = [
  'icon-name',
  'parent',
  'assignments',
  'trackable-info',
  'goal-intro',
  'goal-minimum',
  'goal-maximum',
  'goal-exact',
  'goal-period',
  'goal-duration',
];

/** The activity form's own tour, run over the open dialog; every step lies inside it. */
export function FormTour({ useAreas, onDone }: { useAreas: boolean; onDone: () => void }) {
  return (
    <GuidedTour
      steps={formTourSteps(useAreas)}
      onComplete={onDone}
      dialogStepIds={DIALOG_STEP_IDS}
    />
  );
}
