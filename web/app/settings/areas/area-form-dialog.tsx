import { useRef, useState, type ReactNode } from 'react';

import { ACTIVITY_COLORS } from '@/components/activity-icon';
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
import { Spinner } from '@/components/ui/spinner';
import { ApiError } from '@/core/api-client';
import type { Area, AreaFields } from '@/core/records';

import {
  emptyForm,
  errorsFromFailure,
  formFromArea,
  hasErrors,
  payloadOf,
  validateColor,
  validateForm,
  validateName,
  type AreaFormErrors,
  type AreaFormValues,
} from './area-model';

export type AreaFormMode = { kind: 'create' } | { kind: 'edit'; area: Area };

export interface AreaFormDialogProps {
  open: boolean;
  mode: AreaFormMode;
  onClose: () => void;
  /** Sends the payload; rejects with the service's refusal. */
  save: (mode: AreaFormMode, payload: AreaFields) => Promise<unknown>;
  /** The edited area has gone from the service (deleted elsewhere). */
  onGone?: () => void;
}

function FieldMessage({ id, children }: { id: string; children: ReactNode }) {
  return (
    <p id={id} role="alert" className="text-xs font-medium text-destructive">
      {children}
    </p>
  );
}

/**
 * The dialog in which an area is added or edited. It starts afresh each time it opens (the
 * screen gives every opening its own key), and it cannot be closed while a save is on its way,
 * so that a refusal always has a dialog to show it in.
 */
export function AreaFormDialog({ open, mode, onClose, save, onGone }: AreaFormDialogProps) {
  const editing = mode.kind === 'edit';
  const [values, setValues] = useState<AreaFormValues>(() =>
    mode.kind === 'edit' ? formFromArea(mode.area) : emptyForm(),
  );
  const [touched, setTouched] = useState(false);
  const [submitted, setSubmitted] = useState(false);
  const [refused, setRefused] = useState<AreaFormErrors>({});
  const [saving, setSaving] = useState(false);
  // A second Enter or click before the button shows as disabled must not send again.
  const sending = useRef(false);

  const localName = touched || submitted ? validateName(values.name) : null;
  const nameError = localName ?? refused.name;
  // A colour the user did not type (an area stored with a broken one) is pointed out at once.
  const colorError = validateColor(values.color) ?? refused.color;
  const formError = refused.form;

  const close = () => {
    if (!saving) onClose();
  };

  const submit = async () => {
    if (sending.current) return;
    setSubmitted(true);
    setRefused({});
    if (hasErrors(validateForm(values))) return;
    sending.current = true;
    setSaving(true);
    try {
      await save(mode, payloadOf(values));
      sending.current = false;
      setSaving(false);
      onClose();
    } catch (error) {
      sending.current = false;
      setSaving(false);
      const errors = errorsFromFailure(error, editing);
      if (errors === null) return;
      setTouched(true);
      setRefused(errors);
      if (editing && error instanceof ApiError && error.status === 404) onGone?.();
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) close();
      }}
    >
      <DialogContent
        data-testid="area-form-dialog"
        hideCloseButton={saving}
        onEscapeKeyDown={(event) => {
          if (saving) event.preventDefault();
        }}
        onInteractOutside={(event) => {
          if (saving) event.preventDefault();
        }}
      >
        <DialogHeader>
          <DialogTitle>{editing ? 'Edit Area' : 'Add New Area'}</DialogTitle>
          <DialogDescription>
            {editing ? 'Update area settings' : 'Define a new area of your life'}
          </DialogDescription>
        </DialogHeader>
        <form
          noValidate
          className="flex flex-col gap-5"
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

          <div className="flex flex-col gap-1.5">
            <Label htmlFor="area-name">Area Name</Label>
            <Input
              id="area-name"
              autoComplete="off"
              placeholder="e.g., Sleep, Work, Exercise"
              value={values.name}
              aria-invalid={nameError ? true : undefined}
              aria-describedby={nameError ? 'area-name-error' : undefined}
              onChange={(event) => {
                const name = event.target.value;
                setValues((current) => ({ ...current, name }));
                setRefused((current) => ({ ...current, name: undefined }));
              }}
              onBlur={() => setTouched(true)}
            />
            {nameError ? <FieldMessage id="area-name-error">{nameError}</FieldMessage> : null}
          </div>

          <div className="flex flex-col gap-2">
            <span id="area-color-label" className="text-sm leading-none font-medium">
              Color
            </span>
            <div
              role="group"
              aria-labelledby="area-color-label"
              aria-describedby={colorError ? 'area-color-error' : undefined}
              className="grid grid-cols-10 gap-2"
            >
              {ACTIVITY_COLORS.map((swatch) => {
                const chosen = swatch.toLowerCase() === values.color.toLowerCase();
                return (
                  <button
                    key={swatch}
                    type="button"
                    title={swatch}
                    aria-label={`Select color ${swatch}`}
                    aria-pressed={chosen}
                    className={cn(
                      'size-7 cursor-pointer rounded-full transition-transform outline-none hover:scale-110 focus-visible:ring-[3px] focus-visible:ring-ring/45',
                      chosen && 'ring-2 ring-foreground ring-offset-2 ring-offset-popover',
                    )}
                    style={{ background: swatch }}
                    onClick={() => {
                      setValues((current) => ({ ...current, color: swatch }));
                      setRefused((current) => ({ ...current, color: undefined }));
                    }}
                  />
                );
              })}
            </div>
            {colorError ? <FieldMessage id="area-color-error">{colorError}</FieldMessage> : null}
          </div>

          <DialogFooter>
            <Button variant="outline" disabled={saving} onClick={close}>
              Cancel
            </Button>
            <Button type="submit" disabled={saving}>
              {saving ? <Spinner /> : null}
              {editing ? 'Update Area' : 'Add Area'}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
