import { hostBridge } from './host-bridge';

/**
 * Calls a host command with its arguments as one JSON object (empty when omitted). Resolves with
 * the command's JSON result; rejects with its error value, for the host's own commands a plain
 * string.
 */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return hostBridge().invoke(cmd, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}
