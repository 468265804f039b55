import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function MacosPage() {
  return <ScreenTitle title="Velmora for macOS" />;
}
