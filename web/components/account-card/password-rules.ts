import { EMAIL_PATTERN, firstMessage, MIN_PASSWORD_LENGTH } from '@/components/auth/validation';
import { fieldErrorsOf } from '@/core/api-client';

export interface NewPasswordErrors {
  password?: string;
  confirm?: string;
}

/** How a form words a missing new password and a missing confirmation. */
export interface NewPasswordWording {
  passwordRequired: string;
  confirmRequired: string;
}

export const RESET_WORDING: NewPasswordWording = {
  passwordRequired: 'Password is required',
  confirmRequired: 'Please confirm your password',
};

export const CHANGE_WORDING: NewPasswordWording = {
  passwordRequired: 'New password is required',
  confirmRequired: 'Please confirm your new password',
};

export function validateNewPassword(
  password: string,
  confirm: string,
  wording: NewPasswordWording,
): NewPasswordErrors {
  const errors: NewPasswordErrors = {};
  if (password === '') errors.password = wording.passwordRequired;
  else if (password.length < MIN_PASSWORD_LENGTH)
    errors.password = 'Password must be at least 8 characters';
  if (confirm === '') errors.confirm = wording.confirmRequired;
  else if (confirm !== password) errors.confirm = 'Passwords do not match';
  return errors;
}

/** The address check of the sign-in form, for the forms that only ask for an address. */
export function validateEmail(email: string): string | undefined {
  if (email === '') return 'Email is required';
  if (!EMAIL_PATTERN.test(email)) return 'Please enter a valid email';
  return undefined;
}

/** The first message the service gave for each of `fields`, by field. */
export function serviceFieldErrors<F extends string>(
  error: unknown,
  fields: readonly F[],
): Partial<Record<F, string>> {
  const body = fieldErrorsOf(error);
  const found: Partial<Record<F, string>> = {};
  if (!body) return found;
  for (const field of fields) {
    const message = firstMessage(body[field]);
    if (message !== undefined) found[field] = message;
  }
  return found;
}

export function messageOr(error: unknown, fallback: string): string {
  return error instanceof Error && error.message !== '' ? error.message : fallback;
}
