/** The zones a person can choose, by region, in the order they are listed. */
export interface ZoneGroup {
  region: string;
  zones: readonly string[];
}

export const TIME_ZONE_GROUPS: readonly ZoneGroup[] = [
  {
    region: 'Africa',
    zones: [
      'Africa/Cairo',
      'Africa/Casablanca',
      'Africa/Johannesburg',
      'Africa/Lagos',
      'Africa/Nairobi',
    ],
  },
  {
    region: 'America',
    zones: [
      'America/Anchorage',
      'America/Argentina/Buenos_Aires',
      'America/Bogota',
      'America/Chicago',
      'America/Denver',
      'America/Los_Angeles',
      'America/Mexico_City',
      'America/New_York',
      'America/Phoenix',
      'America/Santiago',
      'America/Sao_Paulo',
      'America/Toronto',
      'America/Vancouver',
    ],
  },
  {
    region: 'Asia',
    zones: [
      'Asia/Almaty',
      'Asia/Baghdad',
      'Asia/Bangkok',
      'Asia/Colombo',
      'Asia/Dhaka',
      'Asia/Dubai',
      'Asia/Hong_Kong',
      'Asia/Jakarta',
      'Asia/Jerusalem',
      'Asia/Karachi',
      'Asia/Kolkata',
      'Asia/Kuwait',
      'Asia/Manila',
      'Asia/Seoul',
      'Asia/Shanghai',
      'Asia/Singapore',
      'Asia/Taipei',
      'Asia/Tehran',
      'Asia/Tokyo',
      'Asia/Vladivostok',
    ],
  },
  {
    region: 'Australia',
    zones: [
      'Australia/Adelaide',
      'Australia/Brisbane',
      'Australia/Darwin',
      'Australia/Melbourne',
      'Australia/Perth',
      'Australia/Sydney',
    ],
  },
  {
    region: 'Europe',
    zones: [
      'Europe/Amsterdam',
      'Europe/Athens',
      'Europe/Berlin',
      'Europe/Brussels',
      'Europe/Budapest',
      'Europe/Copenhagen',
      'Europe/Dublin',
      'Europe/Helsinki',
      'Europe/Istanbul',
      'Europe/Kiev',
      'Europe/Lisbon',
      'Europe/London',
      'Europe/Madrid',
      'Europe/Moscow',
      'Europe/Oslo',
      'Europe/Paris',
      'Europe/Prague',
      'Europe/Rome',
      'Europe/Stockholm',
      'Europe/Vienna',
      'Europe/Warsaw',
      'Europe/Zurich',
    ],
  },
  {
    region: 'Pacific',
    zones: [
      'Pacific/Auckland',
      'Pacific/Fiji',
      'Pacific/Guam',
      'Pacific/Honolulu',
      'Pacific/Samoa',
    ],
  },
  { region: 'Other', zones: ['UTC'] },
];

/** "America/Argentina/Buenos_Aires" → "buenos aires". */
function cityOf(zone: string): string {
  return (zone.split('/').pop() ?? zone).replace(/_/g, ' ').toLowerCase();
}

/**
 * The groups and zones that match a search: a zone matches when its name and city together
 * contain the text; a region's name matching keeps all its zones. Empty groups are left out.
 */
export function filterZoneGroups(
  query: string,
  groups: readonly ZoneGroup[] = TIME_ZONE_GROUPS,
): ZoneGroup[] {
  const text = query.trim().toLowerCase();
  if (text === '') return groups.map((group) => ({ ...group }));
  const found: ZoneGroup[] = [];
  for (const group of groups) {
    const regionMatches = group.region.toLowerCase().includes(text);
    const zones = regionMatches
      ? group.zones
      : group.zones.filter((zone) => `${zone.toLowerCase()} ${cityOf(zone)}`.includes(text));
    if (zones.length > 0) found.push({ region: group.region, zones });
  }
  return found;
}
