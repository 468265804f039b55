import { useNavigate } from 'react-router';

import { GuidedTour, type TourStep } from '@/components/guided-tour/guided-tour';
import { tourAddress, type TourParams } from '@/components/guided-tour/tour-address';
import { apiClient } from '@/core/api-client';
import { useAuth } from '@/core/auth-provider';
import { dataStore } from '@/core/data-store';
import { usesAreas } from '@/core/records';

/** Steps this screen adds to the onboarding tour. */
export const ACTIVITIES_TOUR_STEPS = 3;
/** Steps of the areas screen, the one before this in the chain. */
const AREAS_TOUR_STEPS = 2;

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

/** The activities screen's stage of the onboarding tour (Part 5.4). */
export function ActivitiesTour({ params }: { params: TourParams }) {
  const navigate = useNavigate();
  const { user, updateUser } = useAuth();
  const withAreas = usesAreas(user);

  const onSkip = async () => {
    try {
      const updated = await apiClient.completeOnboarding(withAreas);
      updateUser(updated);
      dataStore.clearCache();
    } catch (error) {
      console.error('Failed to complete onboarding:', error);
    }
    void navigate('/track');
  };

  return (
    <GuidedTour
      steps={activitiesTourSteps}
      onComplete={() =>
        void navigate(tourAddress('/track', params.offset + ACTIVITIES_TOUR_STEPS, params.total))
      }
      onSkip={() => void onSkip()}
      globalOffset={params.offset}
      globalTotal={params.total}
      startFromEnd={params.startFromEnd}
      onBackToPreviousPage={
        withAreas
          ? () =>
              void navigate(
                tourAddress(
                  '/settings/areas',
                  params.offset - AREAS_TOUR_STEPS,
                  params.total,
                  true,
                ),
              )
          : undefined
      }
    />
  );
}
