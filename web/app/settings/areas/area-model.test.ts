import { describe, expect, it } from 'vitest';

import { ApiError, SessionExpiredError } from '@/core/api-client';

import {
  AREA_GONE_MESSAGE,
  deleteFailureMessage,
  deleteQuestion,
  displayColor,
  dropMove,
  errorsFromFailure,
  formFromArea,
  isHexColor,
  payloadOf,
  validateForm,
} from './area-model';

describe('the area form', () => {
  it.each([
    ['', { name: 'Name is required' }],
    ['   ', { name: 'Name is required' }],
    [' Work ', {}],
    ['x'.repeat(200), {}],
    ['x'.repeat(201), { name: 'Name must be at most 200 characters (it has 201)' }],
    // Characters, not UTF-16 units: 200 emoji are 400 units but a valid name.
    ['🌱'.repeat(200), {}],
  ])('name %j gives %j', (name, errors) => {
    expect(validateForm({ name, color: '#3b82f6' })).toEqual(errors);
  });

  it.each([
    ['#3b82f6', true],
    ['#ABCDEF', true],
    ['', true],
    ['#abc', false],
    ['3b82f6', false],
    ['#3b82f6 ', false],
    ['#12345g', false],
    ['red', false],
    ['#3b82f6;background:url(x)', false],
  ])('colour %j may be sent: %s', (color, valid) => {
    expect(validateForm({ name: 'Work', color }).color === undefined).toBe(valid);
  });

  it.each([
    [
      { id: 1, name: 'Work', color: '#ef4444' },
      { name: 'Work', color: '#ef4444' },
    ],
    // No colour preselects the first swatch.
    [
      { id: 1, name: 'Work', color: null },
      { name: 'Work', color: '#3b82f6' },
    ],
    [
      { id: 1, name: 'Work', color: '' as never },
      { name: 'Work', color: '#3b82f6' },
    ],
    // A broken stored colour is kept, so validation can point at it instead of sending it.
    [
      { id: 1, name: 'Work', color: '#abc' as never },
      { name: 'Work', color: '#abc' },
    ],
  ])('edits %j starting from %j', (area, values) => {
    expect(formFromArea(area)).toEqual(values);
  });

  it('sends the name as typed and no colour as null', () => {
    expect(payloadOf({ name: '  Sleep ', color: '#10b981' })).toEqual({
      name: '  Sleep ',
      color: '#10b981',
    });
    expect(payloadOf({ name: 'Sleep', color: '' })).toEqual({ name: 'Sleep', color: null });
  });

  it.each([
    ['#1e40af', '#1e40af'],
    [null, '#3b82f6'],
    ['', '#3b82f6'],
    ['url(evil)', '#3b82f6'],
  ])('a card draws colour %j as %s', (color, shown) => {
    expect(displayColor(color)).toBe(shown);
    expect(isHexColor(shown)).toBe(true);
  });
});

describe('a refused save', () => {
  const refusal = (status: number, body: Record<string, unknown>) =>
    new ApiError(String(Object.values(body)[0]), status, body);

  it.each([
    ['a name list', refusal(400, { name: ['Too long.'] }), false, { name: 'Too long.' }],
    ['a name text', refusal(400, { name: 'Taken.' }), false, { name: 'Taken.' }],
    [
      'a colour',
      refusal(400, { color: ['Colour must be # followed by six hexadecimal digits.'] }),
      false,
      { color: 'Colour must be # followed by six hexadecimal digits.' },
    ],
    ['a detail', refusal(409, { detail: 'Limit reached.' }), false, { form: 'Limit reached.' }],
    [
      'a 404 while editing',
      refusal(404, { detail: 'Not found.' }),
      true,
      { form: AREA_GONE_MESSAGE },
    ],
    ['a 404 while creating', refusal(404, { detail: 'Not found.' }), false, { form: 'Not found.' }],
    ['a network failure', new Error('Network error'), true, { form: 'Network error' }],
    ['an empty message', new Error(''), false, { form: 'Failed to create area' }],
    ['an empty message on update', new Error(''), true, { form: 'Failed to update area' }],
  ])('with %s shows %j', (_case, error, editing, errors) => {
    expect(errorsFromFailure(error, editing)).toEqual(errors);
  });

  it('says nothing once the session ended', () => {
    expect(errorsFromFailure(new SessionExpiredError(), true)).toBeNull();
  });
});

describe('deletion texts', () => {
  it('asks with the name in quotation marks', () => {
    expect(deleteQuestion('Work')).toBe(
      'Are you sure you want to delete "Work"? All associated data will be permanently removed.',
    );
  });

  it.each([
    [new ApiError('"Work" is used by 2 activities.', 409), '"Work" is used by 2 activities.'],
    [new Error(''), 'Failed to delete area'],
    ['odd', 'Failed to delete area'],
  ])('a refusal reads %j', (error, message) => {
    expect(deleteFailureMessage(error)).toBe(message);
  });
});

describe('dropping a card', () => {
  const areas = [{ id: 1 }, { id: 2 }, { id: 3 }];

  it.each([
    ['the first onto the third', 1, 3, { id: 1, index: 2 }],
    ['the third onto the first', 3, 1, { id: 3, index: 0 }],
    ['the second onto the third', 2, 3, { id: 2, index: 2 }],
    ['a card onto itself', 2, 2, null],
    ['a card onto nothing', 2, null, null],
    ['onto a card that has gone', 1, 9, null],
    ['a card that has gone', 9, 1, null],
  ])('%s sends %j', (_case, active, over, move) => {
    expect(dropMove(areas, active, over)).toEqual(move);
  });
});
