import { lazy, Suspense } from 'react';

import type { IconPickerProps } from './icon-picker';

/** Starts fetching the picker and its catalogue, for example when the pointer nears its button. */
export function loadIconPicker() {
  return import('./icon-picker');
}

// The emoji catalogue and keyword lists are large and only the activity form needs them, so
// they stay out of the screens' scripts until the picker first opens.
const IconPickerDialog = lazy(loadIconPicker);

/** The icon-and-emoji picker, fetched on first use. Mount it while the dialog should be open. */
export function LazyIconPicker(props: IconPickerProps) {
  return (
    <Suspense fallback={null}>
      <IconPickerDialog {...props} />
    </Suspense>
  );
}
