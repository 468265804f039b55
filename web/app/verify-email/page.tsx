import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function VerifyEmailPage() {
  return <ScreenTitle title="Email Verification" />;
}
