import { describe, expect, it } from 'vitest';

import { ApiError } from '@/core/api-client';

import { signInErrorsFrom, signUpErrorsFrom, validateSignIn, validateSignUp } from './validation';

describe('validateSignIn', () => {
  it.each([
    ['', 'pw', { email: 'Email is required' }],
    ['a@b.c', 'pw', {}],
    ['ada@example', 'pw', { email: 'Please enter a valid email' }],
    ['ada smith@example.test', 'pw', { email: 'Please enter a valid email' }],
    [' ada@example.test', 'pw', { email: 'Please enter a valid email' }],
    ['a@@b.c', 'pw', { email: 'Please enter a valid email' }],
    ['ädä@exämple.test', 'pw', {}],
    ['ada@example.test', '', { password: 'Password is required' }],
    ['', '', { email: 'Email is required', password: 'Password is required' }],
  ])('%j / %j', (email, password, expected) => {
    expect(validateSignIn(email, password)).toEqual(expected);
  });
});

describe('validateSignUp', () => {
  const long = 'x'.repeat(1000);
  it.each([
    ['ada@example.test', 'password', 'password', {}],
    [
      'ada@example.test',
      'passwor',
      'passwor',
      { password: 'Password must be at least 8 characters' },
    ],
    [
      'ada@example.test',
      '',
      '',
      { password: 'Password is required', passwordConfirm: 'Please confirm your password' },
    ],
    ['ada@example.test', 'password', 'Password', { passwordConfirm: 'Passwords do not match' }],
    ['ada@example.test', long, long, {}],
    [
      'bad',
      'password',
      '',
      { email: 'Please enter a valid email', passwordConfirm: 'Please confirm your password' },
    ],
  ])('%j / %j / %j', (email, password, confirm, expected) => {
    expect(validateSignUp(email, password, confirm)).toEqual(expected);
  });
});

describe('service field errors', () => {
  const failure = (body: Record<string, unknown>) => new ApiError('refused', 400, body);

  it.each([
    [{ email: ['Taken.', 'Other.'] }, { email: 'Taken.' }],
    [{ password: 'Too common.' }, { password: 'Too common.' }],
    [{ email: [] }, {}],
    [{ detail: 'Invalid credentials' }, {}],
  ])('sign-in %j', (body, expected) => {
    expect(signInErrorsFrom(failure(body))).toEqual(expected);
  });

  it('reads nothing from an error without a body', () => {
    expect(signInErrorsFrom(new Error('Network down'))).toEqual({});
    expect(signUpErrorsFrom(new TypeError('x'))).toEqual({ fields: {} });
  });

  it.each([
    [{ password_confirm: ['No match.'] }, { fields: { passwordConfirm: 'No match.' } }],
    [{ password_confirmation: ['Alt.'] }, { fields: { passwordConfirm: 'Alt.' } }],
    [
      { turnstile_token: ['Verification failed.'], email: 'Bad.' },
      { fields: { email: 'Bad.' }, verification: 'Verification failed.' },
    ],
    [{ detail: 'Nope' }, { fields: {} }],
  ])('sign-up %j', (body, expected) => {
    expect(signUpErrorsFrom(failure(body))).toEqual(expected);
  });
});
