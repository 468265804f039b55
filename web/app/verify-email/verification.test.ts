import { describe, expect, it } from 'vitest';

import { SAMPLE_USER } from '@/core/test-helpers';

import { isVerifiedMessage, sameAccount, stateFromAnswer, stateFromFailure } from './verification';

describe('the verification answer', () => {
  it.each([
    ['Your email has been successfully verified!', true],
    ['Email VERIFIED', true],
    ['Your email address is already verified.', true],
    ['Success', true],
    ['Token accepted', false],
    ['', false],
    [undefined, false],
    [42, false],
  ])('%j counts as verified: %s', (message, verified) => {
    expect(isVerifiedMessage(message)).toBe(verified);
  });

  it('takes the message and user of a success', () => {
    expect(stateFromAnswer({ message: 'Verified.', user: SAMPLE_USER })).toEqual({
      status: 'success',
      message: 'Verified.',
      user: SAMPLE_USER,
    });
  });

  it('calls any other answer a failure, even when the call succeeded', () => {
    expect(stateFromAnswer({ message: 'Token accepted' })).toEqual({
      status: 'error',
      message: 'Token accepted',
    });
    expect(stateFromAnswer({ message: '' })).toEqual({
      status: 'error',
      message: 'Email verification failed. The link may be invalid or expired.',
    });
  });

  it('words a failed call by its message, or a general text', () => {
    expect(stateFromFailure(new Error('Link expired')).message).toBe('Link expired');
    expect(stateFromFailure('boom').message).toBe(
      'An error occurred while verifying your email. Please try again.',
    );
  });

  it.each([
    [' Ada@Example.TEST', true],
    ['grace@example.test', false],
  ])('%j is the signed-in account: %s', (email, same) => {
    expect(sameAccount({ ...SAMPLE_USER, email }, SAMPLE_USER)).toBe(same);
    expect(sameAccount(undefined, SAMPLE_USER)).toBe(false);
  });
});
