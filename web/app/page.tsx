import { Navigate } from 'react-router';

/**
 * The window always opens here. Replacing (not pushing) keeps "/" out of the history, so Back
 * never lands on an empty page.
 */
export default function StartPage() {
  // NOTE: there is no stored session to restore yet, so every start goes to sign-in.
  return <Navigate to="/signin" replace />;
}
