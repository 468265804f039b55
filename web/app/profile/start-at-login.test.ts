import { describe, expect, it } from 'vitest';

import { deferred } from '@/core/test-helpers';

import { createStartAtLogin } from './start-at-login';

/** A host whose answers the test releases one by one, in any order. */
function slowHost() {
  const pending: {
    cmd: string;
    args?: Record<string, unknown>;
    answer: ReturnType<typeof deferred<unknown>>;
  }[] = [];
  const invoke = (cmd: string, args?: Record<string, unknown>) => {
    const answer = deferred<unknown>();
    pending.push({ cmd, args, answer });
    return answer.promise;
  };
  const at = (index: number) => {
    const call = pending[index];
    if (!call) throw new Error(`no host call ${index}`);
    return call;
  };
  return { pending, invoke, at };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('Start at login', () => {
  it('reads the host, then switches on and off with what the host confirms', async () => {
    const host = slowHost();
    const control = createStartAtLogin(host.invoke);
    const loading = control.load();
    expect(control.getState()).toEqual({ enabled: null, saving: false, error: null });
    host.at(0).answer.resolve(false);
    await loading;
    expect(control.getState().enabled).toBe(false);

    const saving = control.set(true);
    expect(control.getState()).toEqual({ enabled: true, saving: true, error: null });
    expect(host.at(1)).toMatchObject({ cmd: 'set_autostart', args: { enabled: true } });
    host.at(1).answer.resolve(true);
    await saving;
    expect(control.getState()).toEqual({ enabled: true, saving: false, error: null });
  });

  it.each([
    ['in order', [0, 1]],
    ['in reverse order', [1, 0]],
  ])('a quick on-then-off keeps the last choice when the answers come %s', async (_, order) => {
    const host = slowHost();
    const control = createStartAtLogin(host.invoke);
    const first = control.set(true);
    const second = control.set(false);
    for (const index of order) {
      const { args } = host.at(index);
      host.at(index).answer.resolve(args?.enabled);
      await flush();
    }
    await Promise.all([first, second]);
    expect(control.getState()).toEqual({ enabled: false, saving: false, error: null });
  });

  it('a first reading that answers after a change does not undo it', async () => {
    const host = slowHost();
    const control = createStartAtLogin(host.invoke);
    const loading = control.load();
    const saving = control.set(true);
    host.at(1).answer.resolve(true);
    host.at(0).answer.resolve(false);
    await Promise.all([loading, saving]);
    expect(control.getState().enabled).toBe(true);
  });

  it('a refused change shows the reason and the state the host still has', async () => {
    const host = slowHost();
    const control = createStartAtLogin(host.invoke);
    const loading = control.load();
    host.at(0).answer.resolve(false);
    await loading;
    const saving = control.set(true);
    host.at(1).answer.reject('cannot create /home/a/.config/autostart: Permission denied');
    await saving;
    expect(control.getState()).toEqual({
      enabled: false,
      saving: false,
      error:
        'Could not turn on Start at login: cannot create /home/a/.config/autostart: Permission denied',
    });
  });

  it('drops answers that arrive after the screen has gone', async () => {
    const host = slowHost();
    const control = createStartAtLogin(host.invoke);
    const saving = control.set(true);
    control.dispose();
    host.at(0).answer.reject('late');
    await saving;
    expect(control.getState().error).toBeNull();
  });
});
