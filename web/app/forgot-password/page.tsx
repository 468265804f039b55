import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function ForgotPasswordPage() {
  return <ScreenTitle title="Forgot Password" />;
}
