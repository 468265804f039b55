import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function SignInPage() {
  return <ScreenTitle title="Sign In" />;
}
