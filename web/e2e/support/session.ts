/** Accounts on the suite's service, made through its public API as a person would. */

export interface Session {
  access: string;
  refresh: string;
  user: Record<string, unknown>;
}

let counter = 0;

async function call(origin: string, path: string, init: RequestInit = {}): Promise<unknown> {
  const response = await fetch(`${origin}/api/${path}`, {
    ...init,
    headers: { 'Content-Type': 'application/json', ...init.headers },
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${init.method ?? 'GET'} ${path}: ${response.status} ${text}`);
  return text === '' ? null : (JSON.parse(text) as unknown);
}

/** A fresh account with the given profile changes (its onboarding done unless told otherwise). */
export async function createAccount(
  origin: string,
  profile: Record<string, unknown> = {},
): Promise<Session> {
  counter += 1;
  const email = `frame-${process.pid}-${Date.now()}-${counter}@example.test`;
  const password = 'correct horse battery staple';
  const { token } = (await call(origin, 'captcha/token/')) as { token: string };
  const result = (await call(origin, 'auth/signup/', {
    method: 'POST',
    body: JSON.stringify({
      email,
      password,
      password_confirm: password,
      turnstile_token: token,
      timezone: 'UTC',
    }),
  })) as { tokens: { access: string; refresh: string }; user: Record<string, unknown> };
  const changes = { onboarding_completed: true, ...profile };
  const { user } = (await call(origin, 'auth/profile/', {
    method: 'PATCH',
    headers: { Authorization: `Bearer ${result.tokens.access}` },
    body: JSON.stringify(changes),
  })) as { user: Record<string, unknown> };
  return { access: result.tokens.access, refresh: result.tokens.refresh, user };
}

/** Local-storage entries that make the page start signed in as this account. */
export function storedSession(session: Session): Record<string, string> {
  return {
    access_token: session.access,
    refresh_token: session.refresh,
    user_data: JSON.stringify(session.user),
  };
}
