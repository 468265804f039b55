import { fieldErrorsOf } from '@/core/api-client';

/** One run without white space or "@", an "@", another such run, a dot, and a third run. */
export const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export const MIN_PASSWORD_LENGTH = 8;

export type SignInField = 'email' | 'password';
export type SignUpField = 'email' | 'password' | 'passwordConfirm';
export type FieldErrorMap<F extends string> = Partial<Record<F, string>>;

function emailError(email: string): string | undefined {
  if (email === '') return 'Email is required';
  if (!EMAIL_PATTERN.test(email)) return 'Please enter a valid email';
  return undefined;
}

function compact<F extends string>(errors: Record<F, string | undefined>): FieldErrorMap<F> {
  const out: FieldErrorMap<F> = {};
  for (const key of Object.keys(errors) as F[]) {
    const message = errors[key];
    if (message !== undefined) out[key] = message;
  }
  return out;
}

export function validateSignIn(email: string, password: string): FieldErrorMap<SignInField> {
  return compact({
    email: emailError(email),
    password: password === '' ? 'Password is required' : undefined,
  });
}

export function validateSignUp(
  email: string,
  password: string,
  passwordConfirm: string,
): FieldErrorMap<SignUpField> {
  let passwordError: string | undefined;
  if (password === '') passwordError = 'Password is required';
  else if (password.length < MIN_PASSWORD_LENGTH)
    passwordError = 'Password must be at least 8 characters';
  let confirmError: string | undefined;
  if (passwordConfirm === '') confirmError = 'Please confirm your password';
  else if (passwordConfirm !== password) confirmError = 'Passwords do not match';
  return compact({
    email: emailError(email),
    password: passwordError,
    passwordConfirm: confirmError,
  });
}

/** A service field error: a text, or the first element of a non-empty list. */
export function firstMessage(value: unknown): string | undefined {
  if (typeof value === 'string') return value;
  if (Array.isArray(value) && value.length > 0) {
    const first: unknown = value[0];
    return typeof first === 'string' ? first : String(first);
  }
  return undefined;
}

export function signInErrorsFrom(error: unknown): FieldErrorMap<SignInField> {
  const body = fieldErrorsOf(error);
  if (!body) return {};
  return compact({ email: firstMessage(body.email), password: firstMessage(body.password) });
}

export interface SignUpServiceErrors {
  fields: FieldErrorMap<SignUpField>;
  verification?: string;
}

export function signUpErrorsFrom(error: unknown): SignUpServiceErrors {
  const body = fieldErrorsOf(error);
  if (!body) return { fields: {} };
  const fields = compact<SignUpField>({
    email: firstMessage(body.email),
    password: firstMessage(body.password),
    passwordConfirm:
      firstMessage(body.password_confirm) ?? firstMessage(body.password_confirmation),
  });
  const verification = firstMessage(body.turnstile_token);
  return verification === undefined ? { fields } : { fields, verification };
}

export function hasErrors(errors: object): boolean {
  return Object.keys(errors).length > 0;
}

/** The errors without `field`'s, for typing in that field. */
export function withoutError<F extends string>(
  errors: FieldErrorMap<F>,
  field: F,
): FieldErrorMap<F> {
  if (!(field in errors)) return errors;
  const rest: FieldErrorMap<F> = {};
  for (const key of Object.keys(errors) as F[]) if (key !== field) rest[key] = errors[key];
  return rest;
}
