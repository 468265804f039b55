import { StatisticsScreen } from './statistics-screen';

export default function StatisticsPage() {
  return <StatisticsScreen />;
}
