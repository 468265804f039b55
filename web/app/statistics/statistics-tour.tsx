import { useNavigate } from 'react-router';

import { GuidedTour, type TourStep } from '@/components/guided-tour/guided-tour';
import { PROFILE_TOUR_ADDRESS, previousAddress } from '@/components/guided-tour/onboarding-chain';
import { useCompleteOnboarding } from '@/components/guided-tour/onboarding-tour';
import type { TourParams } from '@/components/guided-tour/tour-address';
import { useAuth } from '@/core/auth-provider';
import { usesAreas } from '@/core/records';

const PATH = '/statistics';

export const statisticsTourSteps: TourStep[] = [
  {
    id: 'all-set',
    target: '[data-tour="stats-chart"]',
    title: "You're All Set!",
    body: 'Statistics show how your time breaks down across activities and areas. Head to Profile to clear the sample data and start fresh — or keep what’s here and start tracking.',
    nextLabel: 'Go to Profile',
  },
];

/**
 * The last stage of the onboarding tour: its one step ends onboarding and hands over to the
 * profile. Skipping does the same, since there is nothing left to skip to.
 */
export function StatisticsTour({ params }: { params: TourParams }) {
  const navigate = useNavigate();
  const { user } = useAuth();
  const complete = useCompleteOnboarding();
  const back = previousAddress(PATH, params.offset, params.total, usesAreas(user));
  const finish = () => void complete(PROFILE_TOUR_ADDRESS);

  return (
    <GuidedTour
      steps={statisticsTourSteps}
      onComplete={finish}
      onSkip={finish}
      globalOffset={params.offset}
      globalTotal={params.total}
      startFromEnd={params.startFromEnd}
      onBackToPreviousPage={back === null ? undefined : () => void navigate(back)}
    />
  );
}
