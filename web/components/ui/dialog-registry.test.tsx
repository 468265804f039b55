import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';

import { AlertDialog, AlertDialogContent, AlertDialogTitle } from './alert-dialog';
import { Dialog, DialogContent, DialogTitle, DialogTrigger } from './dialog';
import { DialogProvider, useDialogRegistry, type DialogRegistry } from './dialog-registry';
import { Sheet, SheetContent, SheetTitle } from './sheet';

let registry: DialogRegistry | null = null;

function Capture() {
  registry = useDialogRegistry();
  return null;
}

function ControlledDialog({ name }: { name: string }) {
  const [open, setOpen] = useState(false);
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogTrigger>open {name}</DialogTrigger>
      <DialogContent aria-describedby={undefined}>
        <DialogTitle>{name}</DialogTitle>
      </DialogContent>
    </Dialog>
  );
}

function renderWith(children: React.ReactNode) {
  render(
    <DialogProvider>
      <Capture />
      {children}
    </DialogProvider>,
  );
  if (!registry) throw new Error('no dialog registry');
  return registry;
}

describe('dialog registry', () => {
  it('closes the dialog opened last, then the one before, then reports none', async () => {
    const reg = renderWith(
      <>
        <ControlledDialog name="first" />
        <Dialog>
          <DialogTrigger>open second</DialogTrigger>
          <DialogContent aria-describedby={undefined}>
            <DialogTitle>second</DialogTitle>
            <ControlledDialog name="third" />
          </DialogContent>
        </Dialog>
      </>,
    );
    await userEvent.click(screen.getByText('open first'));
    // A modal dialog hides the rest of the page; open the next ones from where they are.
    act(() => screen.getByText('open second').click());
    await screen.findByRole('dialog', { name: 'second' });
    act(() => screen.getByText('open third').click());
    await screen.findByRole('dialog', { name: 'third' });

    let closed: boolean | undefined;
    act(() => void (closed = reg.closeTopDialog()));
    expect(closed).toBe(true);
    await waitFor(() =>
      expect(screen.queryByRole('dialog', { name: 'third' })).not.toBeInTheDocument(),
    );
    expect(screen.getByRole('dialog', { name: 'second', hidden: true })).toBeInTheDocument();

    act(() => void reg.closeTopDialog());
    await waitFor(() =>
      expect(
        screen.queryByRole('dialog', { name: 'second', hidden: true }),
      ).not.toBeInTheDocument(),
    );
    act(() => void reg.closeTopDialog());
    await waitFor(() => expect(screen.queryAllByRole('dialog', { hidden: true })).toHaveLength(0));
    expect(reg.closeTopDialog()).toBe(false);
  });

  it('forgets a dialog closed by the user', async () => {
    const reg = renderWith(<ControlledDialog name="only" />);
    await userEvent.click(screen.getByText('open only'));
    await screen.findByRole('dialog', { name: 'only' });
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(reg.closeTopDialog()).toBe(false);
  });

  it('registers alert dialogs and sheets too, each under "dialog-" and a running number', async () => {
    const reg = renderWith(
      <>
        <AlertDialog defaultOpen>
          <AlertDialogContent aria-describedby={undefined}>
            <AlertDialogTitle>confirm</AlertDialogTitle>
          </AlertDialogContent>
        </AlertDialog>
        <Sheet defaultOpen>
          <SheetContent aria-describedby={undefined}>
            <SheetTitle>menu</SheetTitle>
          </SheetContent>
        </Sheet>
      </>,
    );
    await screen.findAllByRole('dialog', { hidden: true });
    expect(reg.nextDialogId()).toBe('dialog-3');
    act(() => void reg.closeTopDialog());
    await waitFor(() =>
      expect(screen.queryByRole('dialog', { name: 'menu', hidden: true })).not.toBeInTheDocument(),
    );
    expect(screen.getByRole('alertdialog', { name: 'confirm', hidden: true })).toBeInTheDocument();
  });

  it('marks every modal surface as dialog content', async () => {
    renderWith(
      <Dialog defaultOpen>
        <DialogContent aria-describedby={undefined}>
          <DialogTitle>marked</DialogTitle>
        </DialogContent>
      </Dialog>,
    );
    expect(await screen.findByRole('dialog')).toHaveAttribute('data-slot', 'dialog-content');
  });
});
