import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function SignUpPage() {
  return <ScreenTitle title="Create Account" />;
}
