import { useNavigate } from 'react-router';

import { GuidedTour, type TourStep } from '@/components/guided-tour/guided-tour';
import { nextMove, previousAddress } from '@/components/guided-tour/onboarding-chain';
import { useSkipOnboardingTour } from '@/components/guided-tour/onboarding-tour';
import type { TourParams } from '@/components/guided-tour/tour-address';
import { useAuth } from '@/core/auth-provider';
import { usesAreas } from '@/core/records';

const PATH = '/history';
const TIMELINE = '[data-tour="timeline-area"]';

export const historyTourSteps: TourStep[] = [
  {
    id: 'timeline',
    target: TIMELINE,
    title: 'Your History',
    body: "A visual timeline of everything you've tracked. Each block is a time entry — long-press and drag the edges to adjust times.",
    condition: () => document.querySelector(TIMELINE) !== null,
  },
  {
    id: 'navigation',
    target: '[data-tour="date-navigation"]',
    title: 'Navigate History',
    body: 'Navigate between days, weeks, or months to review past entries.',
    nextLabel: 'Continue',
  },
];

/** The history screen's stage of the onboarding tour. */
export function HistoryTour({ params }: { params: TourParams }) {
  const navigate = useNavigate();
  const { user } = useAuth();
  const withAreas = usesAreas(user);
  const onSkip = useSkipOnboardingTour(PATH);
  const back = previousAddress(PATH, params.offset, params.total, withAreas);
  const next = nextMove(PATH, params.offset, params.total, withAreas);

  return (
    <GuidedTour
      steps={historyTourSteps}
      onComplete={() => void navigate(next.address)}
      onSkip={onSkip}
      globalOffset={params.offset}
      globalTotal={params.total}
      startFromEnd={params.startFromEnd}
      onBackToPreviousPage={back === null ? undefined : () => void navigate(back)}
    />
  );
}
