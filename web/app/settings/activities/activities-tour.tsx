import { useNavigate } from 'react-router';

import { GuidedTour, type TourStep } from '@/components/guided-tour/guided-tour';
import { nextMove, previousAddress } from '@/components/guided-tour/onboarding-chain';
import { useSkipOnboardingTour } from '@/components/guided-tour/onboarding-tour';
import type { TourParams } from '@/components/guided-tour/tour-address';
import { useAuth } from '@/core/auth-provider';
import { usesAreas } from '@/core/records';

const PATH = '/settings/activities';

const ITEM_SELECTOR = '[data-tour="activity-item"]';

export const activitiesTourSteps: TourStep[] = [
  {
    id: 'overview',
    title: 'What are Activities?',
    body: 'Activities are the things you track time on — like "Work", "Exercise", or "Reading". You can organize them into hierarchies and set time goals.',
  },
  {
    id: 'activity-item',
    target: ITEM_SELECTOR,
    title: 'Activity List',
    body: 'Grab the ⠇ handle to reorder or nest activities into hierarchies. Use the ⋮ menu to edit, add a child, or delete.',
    condition: () => document.querySelector(ITEM_SELECTOR) !== null,
  },
  {
    id: 'create-btn',
    target: '[data-testid="add-activity-button"]',
    title: 'Create Activities',
    body: 'Use this button to create new activities. When you open the form for the first time, a quick tour will guide you through the options.',
    nextLabel: 'Continue',
  },
];

/** The activities screen's stage of the onboarding tour. */
export function ActivitiesTour({ params }: { params: TourParams }) {
  const navigate = useNavigate();
  const { user } = useAuth();
  const withAreas = usesAreas(user);
  const onSkip = useSkipOnboardingTour(PATH);
  const back = previousAddress(PATH, params.offset, params.total, withAreas);
  const next = nextMove(PATH, params.offset, params.total, withAreas);

  return (
    <GuidedTour
      steps={activitiesTourSteps}
      onComplete={() => void navigate(next.address)}
      onSkip={onSkip}
      globalOffset={params.offset}
      globalTotal={params.total}
      startFromEnd={params.startFromEnd}
      onBackToPreviousPage={back === null ? undefined : () => void navigate(back)}
    />
  );
}
