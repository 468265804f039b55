import { useState } from 'react';
import { useNavigate } from 'react-router';

import { GuidedTour, type TourStep } from '@/components/guided-tour/guided-tour';
import { nextMove } from '@/components/guided-tour/onboarding-chain';
import { useSkipOnboardingTour } from '@/components/guided-tour/onboarding-tour';
import type { TourParams } from '@/components/guided-tour/tour-address';

const PATH = '/settings/areas';

const CARD_SELECTOR = '[data-tour="area-card"]';
const ADD_SELECTOR = '[data-testid="add-area-button"]';

const exists = (selector: string) => document.querySelector(selector) !== null;

export const areasTourSteps: TourStep[] = [
  {
    id: 'area-card',
    target: CARD_SELECTOR,
    title: 'Area Card',
    body: 'Each area has a color and a name. Use the ⠇ handle to drag and reorder them. Use the edit and delete buttons to rename, change color, or remove an area.',
    condition: () => exists(CARD_SELECTOR),
  },
  {
    id: 'add-area-btn',
    target: ADD_SELECTOR,
    title: 'Add More Areas',
    body: 'Click here anytime to add a new life area. You can also do this later in Settings.',
    nextLabel: 'Continue to Activities',
    condition: () => exists(ADD_SELECTOR),
  },
];

/**
 * The areas screen's stage of the onboarding tour: the first of the chain, so no way back. With
 * no area to show, the card step is left out and the count starts one step later, so the chain
 * still counts the same on the next screen.
 */
export function AreasTour({ params, hasCards }: { params: TourParams; hasCards: boolean }) {
  const navigate = useNavigate();
  const [withCards] = useState(hasCards);
  const steps = withCards ? areasTourSteps : areasTourSteps.slice(1);
  const onSkip = useSkipOnboardingTour(PATH);
  // This screen is in the chain only for users with areas.
  const next = nextMove(PATH, params.offset, params.total, true);

  return (
    <GuidedTour
      steps={steps}
      onComplete={() => void navigate(next.address)}
      onSkip={onSkip}
      globalOffset={params.offset + (withCards ? 0 : 1)}
      globalTotal={params.total}
      startFromEnd={params.startFromEnd}
    />
  );
}
