import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function ResetPasswordPage() {
  return <ScreenTitle title="Reset Your Password" />;
}
