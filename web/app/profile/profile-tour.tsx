import { useNavigate } from 'react-router';

import { GuidedTour, type TourStep } from '@/components/guided-tour/guided-tour';

export const profileTourSteps: TourStep[] = [
  {
    id: 'clear-data',
    target: '[data-tour="clear-data"]',
    title: 'Clear All Data',
    body: 'Want to start fresh? Use "Clear all data" to remove all sample areas, activities, and tracking history — then set up everything your way.',
    nextLabel: 'Got it!',
  },
];

/** The tour's last stop, shown after onboarding ended: it counts on its own, 1 / 1. */
export function ProfileTour() {
  const navigate = useNavigate();
  const leave = () => void navigate('/track');
  return <GuidedTour steps={profileTourSteps} onComplete={leave} onSkip={leave} />;
}
