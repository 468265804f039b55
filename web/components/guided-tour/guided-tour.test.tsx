import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { Dialog, DialogContent, DialogTitle } from '@/components/ui/dialog';

import { GuidedTour, type GuidedTourProps } from './guided-tour';
import type { Rect, TourStep } from './tour-engine';

afterEach(() => {
  vi.restoreAllMocks();
  document.body.removeAttribute('data-tour-dialog-step');
});

function step(id: string, extra: Partial<TourStep> = {}): TourStep {
  return { id, title: `Title ${id}`, body: `Body ${id}`, ...extra };
}

function renderTour(props: Partial<GuidedTourProps> & { steps: TourStep[] }) {
  const onComplete = vi.fn();
  const view = render(<GuidedTour onComplete={onComplete} {...props} />);
  return { onComplete, ...view };
}

const card = () => screen.getByRole('dialog');
const cardTitle = () => screen.getByRole('heading', { level: 2 }).textContent;
const press = (name: string) => userEvent.click(screen.getByRole('button', { name }));

function found(root: ParentNode, selector: string): Element {
  const element = root.querySelector(selector);
  if (!element) throw new Error(`${selector} is not on the page`);
  return element;
}

/** Gives an element a place on the (layout-free) test page. */
function place(element: Element, box: Rect) {
  vi.spyOn(element, 'getBoundingClientRect').mockImplementation(
    () =>
      ({
        ...box,
        x: box.left,
        y: box.top,
        right: box.left + box.width,
        bottom: box.top + box.height,
        toJSON: () => box,
      }) as DOMRect,
  );
}

describe('moving', () => {
  it('skips a step whose condition fails, forward and back', async () => {
    renderTour({ steps: [step('a'), step('b', { condition: () => false }), step('c')] });
    expect(cardTitle()).toBe('Title a');
    await press('Next');
    expect(cardTitle()).toBe('Title c');
    await press('Back');
    expect(cardTitle()).toBe('Title a');
  });

  it('counts across the pages of a chained tour', async () => {
    renderTour({ steps: [step('a'), step('b')], globalOffset: 2, globalTotal: 10 });
    expect(screen.getByTestId('tour-counter')).toHaveTextContent('3 / 10');
    await press('Next');
    expect(screen.getByTestId('tour-counter')).toHaveTextContent('4 / 10');
  });

  it('counts this tour alone by default', () => {
    renderTour({ steps: [step('a'), step('b'), step('c')] });
    expect(screen.getByTestId('tour-counter')).toHaveTextContent('1 / 3');
  });

  it('completes after the last step, and on "Finish" wherever it stands', async () => {
    const last = renderTour({ steps: [step('a')] });
    await press('Next');
    expect(last.onComplete).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    last.unmount();

    const early = renderTour({ steps: [step('a', { nextLabel: 'Finish' }), step('b')] });
    await press('Finish');
    expect(early.onComplete).toHaveBeenCalledTimes(1);
  });

  it('leaves the move to a step whose onNext yields true', async () => {
    const onNext = vi.fn(async () => true);
    const { onComplete } = renderTour({ steps: [step('a', { onNext }), step('b')] });
    await press('Next');
    expect(onNext).toHaveBeenCalled();
    expect(cardTitle()).toBe('Title a');
    expect(onComplete).not.toHaveBeenCalled();
  });

  it('moves on after an onNext that yields false', async () => {
    renderTour({ steps: [step('a', { onNext: () => false }), step('b')] });
    await press('Next');
    expect(cardTitle()).toBe('Title b');
  });

  it('runs onEnter each time a step becomes current', async () => {
    const onEnter = vi.fn();
    renderTour({ steps: [step('a'), step('b', { onEnter }), step('c')] });
    expect(onEnter).not.toHaveBeenCalled();
    await press('Next');
    await press('Next');
    await press('Back');
    expect(onEnter).toHaveBeenCalledTimes(2);
  });

  it('hides the forward button for "__none__"', () => {
    renderTour({ steps: [step('a', { nextLabel: '__none__' })] });
    expect(screen.queryByRole('button', { name: '__none__' })).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Skip tour' })).toBeInTheDocument();
  });

  it.each([
    ['onSkip when given', true],
    ['onComplete otherwise', false],
  ])('"Skip tour" calls %s', async (_, withSkip) => {
    const onSkip = vi.fn();
    const { onComplete } = renderTour({
      steps: [step('a'), step('b')],
      ...(withSkip ? { onSkip } : {}),
    });
    await press('Skip tour');
    expect(withSkip ? onSkip : onComplete).toHaveBeenCalledTimes(1);
    expect(withSkip ? onComplete : onSkip).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it('offers "Back" on the first step only to go to the previous page', async () => {
    const onBackToPreviousPage = vi.fn();
    const first = renderTour({ steps: [step('a'), step('b')] });
    expect(screen.queryByRole('button', { name: 'Back' })).not.toBeInTheDocument();
    first.unmount();

    renderTour({ steps: [step('a'), step('b')], onBackToPreviousPage });
    await press('Back');
    expect(onBackToPreviousPage).toHaveBeenCalledTimes(1);
  });

  it('starts from the last step that holds when coming back from the next page', () => {
    renderTour({
      steps: [step('a'), step('b'), step('c', { condition: () => false })],
      startFromEnd: true,
    });
    expect(cardTitle()).toBe('Title b');
  });

  it('renders nothing without steps', () => {
    const { container } = renderTour({ steps: [] });
    expect(container).toBeEmptyDOMElement();
    expect(screen.queryByTestId('guided-tour')).not.toBeInTheDocument();
  });
});

describe('targets', () => {
  it('lets the user move on or skip when the target never appears', async () => {
    const { onComplete } = renderTour({
      steps: [step('a', { target: '[data-tour="missing"]' }), step('b')],
    });
    expect(screen.getByTestId('tour-dim')).toBeInTheDocument();
    expect(card().style.transform).toContain('translate(-50%');
    await press('Next');
    expect(cardTitle()).toBe('Title b');
    await press('Next');
    expect(onComplete).toHaveBeenCalled();
  });

  it('highlights a target and has no "Back" beside it on a wide window', async () => {
    const { container } = render(<div data-tour="tile">tile</div>);
    place(found(container, '[data-tour="tile"]'), {
      top: 100,
      left: 500,
      width: 200,
      height: 50,
    });
    renderTour({ steps: [step('a'), step('b', { target: '[data-tour="tile"]' })] });
    await press('Next');
    const highlight = await screen.findByTestId('tour-highlight');
    expect(highlight.style.top).toBe('92px');
    expect(highlight.style.width).toBe('216px');
    expect(card().style.top).toBe('162px');
    expect(screen.queryByRole('button', { name: 'Back' })).not.toBeInTheDocument();
  });

  it('treats a target scrolled out of its list as absent until it scrolls back', async () => {
    const { container } = render(
      <div data-testid="list" style={{ overflowY: 'auto' }}>
        <div data-tour="row">row</div>
      </div>,
    );
    const list = found(container, '[data-testid="list"]');
    const row = found(container, '[data-tour="row"]');
    place(list, { top: 100, left: 0, width: 300, height: 200 });
    place(row, { top: 400, left: 0, width: 300, height: 40 });
    renderTour({ steps: [step('a', { target: '[data-tour="row"]' })] });
    expect(screen.getByTestId('tour-dim')).toBeInTheDocument();

    place(row, { top: 150, left: 0, width: 300, height: 40 });
    fireEvent.scroll(list);
    expect(await screen.findByTestId('tour-highlight')).toBeInTheDocument();
  });

  it('follows a target that appears later', async () => {
    renderTour({ steps: [step('a', { target: '[data-tour="late"]' })] });
    expect(screen.getByTestId('tour-dim')).toBeInTheDocument();
    const late = document.createElement('div');
    late.dataset.tour = 'late';
    place(late, { top: 10, left: 10, width: 10, height: 10 });
    act(() => document.body.appendChild(late));
    expect(await screen.findByTestId('tour-highlight')).toBeInTheDocument();
    late.remove();
  });
});

describe('clicks', () => {
  function Page({ onTile, onOther }: { onTile: () => void; onOther: () => void }) {
    return (
      <>
        <button type="button" data-tour="tile" onClick={onTile}>
          tile
        </button>
        <button type="button" onClick={onOther}>
          other
        </button>
      </>
    );
  }

  it('reach the target of a passClicks step and nothing else', async () => {
    const onTile = vi.fn();
    const onOther = vi.fn();
    render(<Page onTile={onTile} onOther={onOther} />);
    // Away from the corner where the test's presses land, so only the element counts.
    place(screen.getByRole('button', { name: 'tile' }), {
      top: 100,
      left: 100,
      width: 50,
      height: 50,
    });
    renderTour({ steps: [step('a', { target: '[data-tour="tile"]', passClicks: true })] });

    await userEvent.click(screen.getByRole('button', { name: 'tile' }));
    await userEvent.click(screen.getByRole('button', { name: 'other' }));
    expect(onTile).toHaveBeenCalledTimes(1);
    expect(onOther).not.toHaveBeenCalled();
  });

  it('are all held back on a step without passClicks, except on the card', async () => {
    const onTile = vi.fn();
    render(<Page onTile={onTile} onOther={vi.fn()} />);
    renderTour({ steps: [step('a', { target: '[data-tour="tile"]' }), step('b')] });
    await userEvent.click(screen.getByRole('button', { name: 'tile' }));
    expect(onTile).not.toHaveBeenCalled();
    await press('Next');
    expect(cardTitle()).toBe('Title b');
  });

  it('pass again once the tour is over', async () => {
    const onOther = vi.fn();
    render(<Page onTile={vi.fn()} onOther={onOther} />);
    renderTour({ steps: [step('a')] });
    await press('Skip tour');
    await userEvent.click(screen.getByRole('button', { name: 'other' }));
    expect(onOther).toHaveBeenCalledTimes(1);
  });
});

describe('dialog steps', () => {
  function Screen(props: Partial<GuidedTourProps>) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button type="button" data-tour="add" onClick={() => setOpen(true)}>
          add
        </button>
        <Dialog open={open} onOpenChange={setOpen}>
          <DialogContent aria-describedby={undefined}>
            <DialogTitle>Form</DialogTitle>
            <input data-tour="name" aria-label="name" />
          </DialogContent>
        </Dialog>
        <GuidedTour
          steps={[
            step('open', { target: '[data-tour="add"]', passClicks: true, nextLabel: '__none__' }),
            step('name', { target: '[data-tour="name"]' }),
            step('save'),
          ]}
          dialogStepIds={['name']}
          watchDialogStepId="open"
          dialogRevertStepId="open"
          onComplete={() => undefined}
          {...props}
        />
      </>
    );
  }

  it('moves on 400 ms after a dialog opens on the watched step', async () => {
    render(<Screen />);
    await userEvent.click(screen.getByRole('button', { name: 'add' }));
    await screen.findByRole('dialog', { name: 'Form' });
    expect(screen.getByText('Title open')).toBeInTheDocument();
    await waitFor(() => expect(screen.getByText('Title name')).toBeInTheDocument(), {
      timeout: 1500,
    });
    expect(document.body).toHaveAttribute('data-tour-dialog-step');
  });

  it('returns to the revert step when the dialog closes, and clears the body mark', async () => {
    render(<Screen />);
    await userEvent.click(screen.getByRole('button', { name: 'add' }));
    await waitFor(() => expect(screen.getByText('Title name')).toBeInTheDocument(), {
      timeout: 1500,
    });

    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.getByText('Title open')).toBeInTheDocument());
    expect(document.body).not.toHaveAttribute('data-tour-dialog-step');
  });

  it('keeps the dialog open when its tour card is used', async () => {
    render(<Screen />);
    await userEvent.click(screen.getByRole('button', { name: 'add' }));
    await waitFor(() => expect(screen.getByText('Title name')).toBeInTheDocument(), {
      timeout: 1500,
    });
    await userEvent.click(screen.getByText('Next', { selector: 'button' }));
    expect(screen.getByText('Title save')).toBeInTheDocument();
    expect(screen.getByRole('dialog', { name: 'Form', hidden: true })).toBeInTheDocument();
  });
});
