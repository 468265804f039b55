import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';

import { apiClient, SESSION_EXPIRED_EVENT } from './api-client';
import { deviceTimeZone, namedZoneOrUtc } from './calendar';
import { dataStore } from './data-store';
import { pageLocation } from './page-location';
import type { AuthResult, AuthTokens, SocialAccount, User } from './records';
import { TokenStore } from './token-store';

export interface AuthState {
  user: User | null;
  tokens: AuthTokens | null;
  /** Null after email sign-in. */
  socialAccount: SocialAccount | null;
  isAuthenticated: boolean;
  /** True until the start-up restore has decided; guards wait while it is. */
  isInitializing: boolean;
  /** True while a sign-in or sign-up call runs. */
  isLoading: boolean;
  /** Message of the last failed sign-in or sign-up. */
  error: string | null;
}

export interface AuthContextValue extends AuthState {
  login(email: string, password: string): Promise<AuthResult>;
  signup(
    email: string,
    password: string,
    passwordConfirm: string,
    captchaToken: string,
    timezone: string,
  ): Promise<AuthResult>;
  loginWithGoogle(idToken: string): Promise<AuthResult>;
  loginWithGoogleCode(code: string, redirectUri: string): Promise<AuthResult>;
  loginWithApple(identityToken: string, firstName: string, lastName: string): Promise<AuthResult>;
  loginWithAppleCode(code: string, redirectUri: string, clientId: string): Promise<AuthResult>;
  /** Never fails; always ends with the session cleared. */
  logout(): Promise<void>;
  /** Never fails; a failed refresh signs out. */
  refreshToken(): Promise<void>;
  clearError(): void;
  updateUser(user: User): void;
}

const INITIAL_STATE: AuthState = {
  user: null,
  tokens: null,
  socialAccount: null,
  isAuthenticated: false,
  isInitializing: true,
  isLoading: false,
  error: null,
};

const SIGNED_OUT: AuthState = { ...INITIAL_STATE, isInitializing: false };

function signedIn(user: User, tokens: AuthTokens, socialAccount: SocialAccount | null): AuthState {
  return {
    user,
    tokens,
    socialAccount,
    isAuthenticated: true,
    isInitializing: false,
    isLoading: false,
    error: null,
  };
}

function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message !== '' ? error.message : fallback;
}

/** The zone sent with Google and Apple sign-in. */
function socialTimeZone(): string {
  return namedZoneOrUtc(deviceTimeZone());
}

const AuthContext = createContext<AuthContextValue | null>(null);

/** Profile refresh at start-up: a failure keeps the cached user and never signs out. */
async function freshProfile(): Promise<User | null> {
  try {
    const user = await apiClient.getProfile();
    // A sign-out may have happened while the request ran; do not bring the profile back.
    if (TokenStore.getAccessToken()) TokenStore.setUser(user);
    return user;
  } catch (error) {
    console.error('Failed to refresh profile:', error);
    return null;
  }
}

/** Holds the session for the whole page and restores it from storage at start-up. */
export function AuthProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<AuthState>(INITIAL_STATE);
  const restoreStarted = useRef(false);

  useEffect(() => {
    // NOTE: guarded so that a double mount in development does not restore (and refresh) twice.
    if (restoreStarted.current) return;
    restoreStarted.current = true;

    const restore = async () => {
      try {
        const access = TokenStore.getAccessToken();
        const refresh = TokenStore.getRefreshToken();
        const user = TokenStore.getUser();
        const socialAccount = TokenStore.getSocialAccount();

        if (access && user && !TokenStore.isTokenExpired(access)) {
          setState(signedIn(user, { access, refresh: refresh ?? '' }, socialAccount));
          const fresh = await freshProfile();
          if (fresh) setState((s) => (s.isAuthenticated ? { ...s, user: fresh } : s));
          return;
        }

        if (access && refresh && user) {
          if (!(await apiClient.refreshToken())) {
            TokenStore.clearTokens();
            setState(SIGNED_OUT);
            return;
          }
          const fresh = await freshProfile();
          const newAccess = TokenStore.getAccessToken();
          // The profile request may have ended the session (a second 401); stay signed out then.
          if (!newAccess || apiClient.isSessionExpired()) {
            setState(SIGNED_OUT);
            return;
          }
          const tokens = { access: newAccess, refresh: TokenStore.getRefreshToken() ?? refresh };
          setState(signedIn(fresh ?? user, tokens, socialAccount));
          return;
        }

        TokenStore.clearTokens();
        setState(SIGNED_OUT);
      } catch (error) {
        console.error('Auth initialization error:', error);
        setState((s) => ({ ...s, isInitializing: false }));
      }
    };
    void restore();
  }, []);

  useEffect(() => {
    const onSessionExpired = () => {
      dataStore.clearCache();
      setState(SIGNED_OUT);
      pageLocation.assign('/signin');
    };
    window.addEventListener(SESSION_EXPIRED_EVENT, onSessionExpired);
    return () => window.removeEventListener(SESSION_EXPIRED_EVENT, onSessionExpired);
  }, []);

  const signIn = useCallback(
    async (call: () => Promise<AuthResult>, fallback: string, social: boolean) => {
      setState((s) => ({ ...s, isLoading: true, error: null }));
      try {
        const result = await call();
        const tokens = { access: result.tokens.access, refresh: result.tokens.refresh ?? '' };
        TokenStore.setTokens(tokens.access, tokens.refresh);
        TokenStore.setUser(result.user);
        const socialAccount = social ? (result.social_account ?? null) : null;
        // A social identity left from an earlier session must not come back at the next start.
        if (socialAccount) TokenStore.setSocialAccount(socialAccount);
        else TokenStore.clearSocialAccount();
        setState(signedIn(result.user, tokens, socialAccount));
        return result;
      } catch (error) {
        setState((s) => ({ ...s, isLoading: false, error: messageOf(error, fallback) }));
        throw error;
      }
    },
    [],
  );

  const login = useCallback(
    (email: string, password: string) =>
      signIn(() => apiClient.login(email, password), 'Login failed', false),
    [signIn],
  );

  const signup = useCallback(
    (
      email: string,
      password: string,
      passwordConfirm: string,
      captchaToken: string,
      timezone: string,
    ) =>
      signIn(
        () =>
          apiClient.signup({
            email,
            password,
            password_confirm: passwordConfirm,
            turnstile_token: captchaToken,
            timezone,
          }),
        'Signup failed',
        false,
      ),
    [signIn],
  );

  const loginWithGoogle = useCallback(
    (idToken: string) =>
      signIn(() => apiClient.googleLogin(idToken, socialTimeZone()), 'Google login failed', true),
    [signIn],
  );

  const loginWithGoogleCode = useCallback(
    (code: string, redirectUri: string) =>
      signIn(
        () => apiClient.googleLoginWithCode(code, redirectUri, socialTimeZone()),
        'Google login failed',
        true,
      ),
    [signIn],
  );

  const loginWithApple = useCallback(
    (identityToken: string, firstName: string, lastName: string) =>
      signIn(
        () => apiClient.appleLogin(identityToken, firstName, lastName, socialTimeZone()),
        'Apple login failed',
        true,
      ),
    [signIn],
  );

  const loginWithAppleCode = useCallback(
    (code: string, redirectUri: string, clientId: string) =>
      signIn(
        () => apiClient.appleLoginWithCode(code, redirectUri, clientId, socialTimeZone()),
        'Apple login failed',
        true,
      ),
    [signIn],
  );

  const logout = useCallback(async () => {
    try {
      await apiClient.logout();
    } catch (error) {
      console.error('Logout error:', error);
    }
    TokenStore.clearTokens();
    dataStore.clearCache();
    setState(SIGNED_OUT);
  }, []);

  const refreshToken = useCallback(async () => {
    try {
      if (!(await apiClient.refreshToken())) {
        await logout();
        return;
      }
      const access = TokenStore.getAccessToken();
      if (access && TokenStore.getUser()) {
        const tokens = { access, refresh: TokenStore.getRefreshToken() ?? '' };
        setState((s) => ({ ...s, tokens, isAuthenticated: true }));
      }
    } catch (error) {
      console.error('Token refresh error:', error);
      await logout();
    }
  }, [logout]);

  const clearError = useCallback(() => setState((s) => ({ ...s, error: null })), []);

  const updateUser = useCallback((user: User) => {
    TokenStore.setUser(user);
    setState((s) => ({ ...s, user }));
  }, []);

  const value = useMemo<AuthContextValue>(
    () => ({
      ...state,
      login,
      signup,
      loginWithGoogle,
      loginWithGoogleCode,
      loginWithApple,
      loginWithAppleCode,
      logout,
      refreshToken,
      clearError,
      updateUser,
    }),
    [
      state,
      login,
      signup,
      loginWithGoogle,
      loginWithGoogleCode,
      loginWithApple,
      loginWithAppleCode,
      logout,
      refreshToken,
      clearError,
      updateUser,
    ],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within an AuthProvider');
  return value;
}
